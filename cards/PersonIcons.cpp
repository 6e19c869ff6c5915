/*
 * Renders a person icon and copies its pixels out as one byte string, side times side bytes long.
 */
#include "cards/PersonIcons.h"

#include <memory>

#include <interface/Bitmap.h>

#include "icon/PeopleBitmapCreator.h"

std::string
PersonIcons::Indices(const PeopleBitmapCreator& creator, int size)
{
	std::unique_ptr<BBitmap> bitmap(creator.CreateBitmap(size));
	if (bitmap == nullptr)
		return std::string();
	// Bounds are inclusive: a 32 pixel icon spans 0 to 31, so its width of 31 needs the 1 added.
	int32 side = bitmap->Bounds().IntegerWidth() + 1;
	std::string bytes;
	const char* bits = static_cast<const char*>(bitmap->Bits());
	// Rows start BytesPerRow apart, which may be more than side, so each is copied by itself.
	for (int32 row = 0; row < side; row++)
		bytes.append(bits + ptrdiff_t(row) * bitmap->BytesPerRow(), size_t(side));
	return bytes;
}

std::string
PersonIcons::DefaultIndices(int size)
{
	PeopleBitmapCreator creator;
	return Indices(creator, size);
}
