// Writes the application's built-in icons as PNG files in the hicolor layout
// (16x16/apps/NAME.png, 32x32/..., 48x48/...), scaled by whole factors with
// nearest neighbour so the pixel art stays crisp. Used by the install step.
#include <cstdio>
#include <string>
#include <vector>

#include <interface/Screen.h>
#include <server/PNGWriter.h>
#include <storage/Resources.h>
#include <support/GraphicsDefs.h>

#include "resources/ApplicationResources.h"

namespace {

struct IconSize {
	int32 size;
	type_code type;
	int32 sourceSide;
};

// 48 px comes from the 16 px art tripled: a whole factor keeps every pixel square.
constexpr IconSize kSizes[] = {
	{ 16, B_MINI_ICON_TYPE, 16 },
	{ 32, B_LARGE_ICON_TYPE, 32 },
	{ 48, B_MINI_ICON_TYPE, 16 },
};

std::vector<uint32>
Scale(const uint8* indices, int32 sourceSide, int32 side)
{
	const color_map* map = system_colors();
	std::vector<uint32> pixels(size_t(side) * size_t(side));
	int32 factor = side / sourceSide;
	for (int32 y = 0; y < side; y++) {
		for (int32 x = 0; x < side; x++) {
			uint8 index = indices[(y / factor) * sourceSide + x / factor];
			rgb_color c = map->color_list[index];
			uint32 alpha = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
			pixels[size_t(y) * size_t(side) + size_t(x)]
			    = (alpha << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
		}
	}
	return pixels;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: export-icons HICOLOR-FOLDER ICON-NAME\n");
		return 2;
	}
	BResources* resources = ApplicationResources();
	for (const IconSize& size : kSizes) {
		size_t length = 0;
		const void* data = resources->LoadResource(size.type, 101, &length);
		if (data == nullptr || length != size_t(size.sourceSide) * size_t(size.sourceSide)) {
			std::fprintf(stderr, "export-icons: the built-in icon is missing\n");
			return 1;
		}
		std::vector<uint32> pixels
		    = Scale(static_cast<const uint8*>(data), size.sourceSide, size.size);
		std::string side = std::to_string(size.size);
		std::string path
		    = std::string(argv[1]) + "/" + side + "x" + side + "/apps/" + argv[2] + ".png";
		std::string error;
		if (WritePNG(path.c_str(), pixels.data(), size.size, size.size, size.size * 4, &error)
		    != B_OK) {
			std::fprintf(stderr, "export-icons: %s: %s\n", path.c_str(), error.c_str());
			return 1;
		}
	}
	return 0;
}
