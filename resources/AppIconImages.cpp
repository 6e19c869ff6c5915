/*
 * Builds square icon images from the palette art in the application's resource table. Image picks
 * the art, turns each palette index into a 32-bit colour and repeats it to fill the size, and
 * Images collects the sizes that worked.
 */
#include "resources/AppIconImages.h"

#include <interface/Screen.h>
#include <storage/Resources.h>
#include <support/GraphicsDefs.h>

#include "resources/ApplicationResources.h"

namespace {

constexpr int32 kIconResourceId = 101;

struct Art {
	type_code type;
	int32 side;
};

// Larger first: it has more detail to scale.
constexpr Art kArt[] = {
	{ B_LARGE_ICON_TYPE, 32 },
	{ B_MINI_ICON_TYPE, 16 },
};

// Packs alpha, red, green and blue from the highest byte down, so pure red is 0xffff0000. The
// transparent index becomes 0, which is fully clear.
uint32
Colour(uint8 index)
{
	if (index == B_TRANSPARENT_MAGIC_CMAP8)
		return 0;
	rgb_color c = system_colors()->color_list[index];
	return 0xff000000u | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
}

} // namespace

IconImage
AppIconImages::Image(int32 side)
{
	for (const Art& art : kArt) {
		// Side 64 takes the 32 art at factor 2. Side 48 leaves a remainder with 32 and takes the
		// 16 art at factor 3. Side 24 fits neither and gives an empty image.
		if (side <= 0 || side % art.side != 0)
			continue;
		size_t length = 0;
		const void* data = ApplicationResources()->LoadResource(art.type, kIconResourceId, &length);
		// The art is one byte per pixel, so any other length would let the loops below read past
		// its end.
		if (data == nullptr || length != size_t(art.side) * size_t(art.side))
			return IconImage();
		const uint8* indices = static_cast<const uint8*>(data);
		int32 factor = side / art.side;
		IconImage image { side, side, std::vector<uint32>(size_t(side) * size_t(side)) };
		for (int32 y = 0; y < side; y++) {
			// At factor 2 the columns 4 and 5 both read art column 2.
			for (int32 x = 0; x < side; x++)
				image.pixels[size_t(y) * size_t(side) + size_t(x)]
				    = Colour(indices[(y / factor) * art.side + x / factor]);
		}
		return image;
	}
	return IconImage();
}

std::vector<IconImage>
AppIconImages::Images(const std::vector<int32>& sides)
{
	std::vector<IconImage> images;
	for (int32 side : sides) {
		IconImage image = Image(side);
		if (!image.pixels.empty())
			images.push_back(std::move(image));
	}
	return images;
}
