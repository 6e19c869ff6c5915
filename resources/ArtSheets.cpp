/*
 * Writes the built-in pictures and sample person icons as enlarged PNG files. WriteArtSheets first
 * walks the resource table and then, if it was given a renderer, draws each sample colour set in
 * two sizes. Both ways end in WriteMagnifiedPNG, which turns palette indices into 32-bit pixels,
 * and the first error ends the run.
 */
#include "resources/ArtSheets.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <server/PNGWriter.h>
#include <storage/Resources.h>

#include "resources/ApplicationResources.h"
#include "resources/ResourceLoaders.h"

namespace {

constexpr SampleColourSet kSampleSets[] = {
	{ "default", true, {} },
	{ "red", false, { 255, 0, 0, 255 } },
	{ "blue", false, { 51, 102, 255, 255 } },
	{ "green", false, { 0, 204, 0, 255 } },
	{ "grey", false, { 153, 153, 153, 255 } },
	{ "black", false, { 0, 0, 0, 255 } },
};

rgb_color
Checker(int32 x, int32 y, int32 scale)
{
	// At scale 8 a cell is 4 pixels wide, so each transparent pixel shows two by two checks. At
	// scale 1 the half would be 0, and the minimum of 1 prevents a division by zero.
	int32 cell = std::max<int32>(1, scale / 2);
	bool light = ((x / cell) + (y / cell)) % 2 == 0;
	return light ? rgb_color { 216, 216, 216, 255 } : rgb_color { 184, 184, 184, 255 };
}

// Blue, green, red, alpha in memory.
void
PutRGB32(uint8* pixel, rgb_color c)
{
	pixel[0] = c.blue;
	pixel[1] = c.green;
	pixel[2] = c.red;
	pixel[3] = 255;
}

// "Ruzu wa nemui desu" becomes "ruzu-wa-nemui-desu".
std::string
FileName(const char* name)
{
	std::string out;
	for (const char* c = name; *c != '\0'; c++) {
		// The cast matters: isalnum and tolower are undefined for negative values, which a plain
		// char can have.
		if (std::isalnum(uint8(*c)))
			out += char(std::tolower(uint8(*c)));
		else if (!out.empty() && out.back() != '-')
			out += '-';
	}
	while (!out.empty() && out.back() == '-')
		out.pop_back();
	return out;
}

// The application icons are raw pixels, not archives.
std::unique_ptr<BBitmap>
RawIcon(const void* data, size_t length)
{
	// Relies on WriteResource letting only lengths of 1024 and 256 through.
	int32 side = length == 1024 ? 32 : 16;
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, side - 1, side - 1), B_CMAP8);
	bitmap->SetBits(data, int32(length), 0, B_CMAP8);
	return bitmap;
}

status_t
WriteResource(const std::string& folder, type_code type, const char* name, std::string* error)
{
	std::unique_ptr<BBitmap> bitmap;
	if (type == FourCC("BBMP")) {
		bitmap.reset(LoadResourceBitmap(name));
	} else {
		size_t length = 0;
		const void* data = ApplicationResources()->LoadResource(type, name, &length);
		if (data != nullptr && (length == 1024 || length == 256))
			bitmap = RawIcon(data, length);
	}
	if (!bitmap) {
		if (error != nullptr)
			*error = std::string(name) + ": not a built-in picture";
		return B_BAD_DATA;
	}
	std::string path = folder + "/art/" + FileName(name) + ".png";
	return WriteMagnifiedPNG(path.c_str(), bitmap.get(), kArtSheetScale, error);
}

status_t
WriteBuiltInArt(const std::string& folder, std::string* error)
{
	const BResources* table = ApplicationResources();
	type_code type;
	const char* name;
	// Ends when GetResourceInfo finds no entry at the index. Texts and application records share
	// the table and are skipped by type.
	for (int32 i = 0; table->GetResourceInfo(i, &type, nullptr, &name, nullptr); i++) {
		if (type != FourCC("BBMP") && type != B_LARGE_ICON_TYPE && type != B_MINI_ICON_TYPE)
			continue;
		status_t status = WriteResource(folder, type, name, error);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t
WriteSampleIcons(const std::string& folder, SampleIconRenderer render, std::string* error)
{
	for (const SampleColourSet& set : kSampleSets) {
		for (int32 size = 0; size < 2; size++) {
			// The renderer hands over ownership, so the pointer frees the icon on every way out. A
			// null icon is turned into an error by WriteMagnifiedPNG.
			std::unique_ptr<BBitmap> icon(render(set, size));
			std::string path
			    = folder + "/icons/" + set.name + (size == 0 ? "-small" : "-large") + ".png";
			status_t status = WriteMagnifiedPNG(path.c_str(), icon.get(), kArtSheetScale, error);
			if (status != B_OK)
				return status;
		}
	}
	return B_OK;
}

} // namespace

status_t
WriteMagnifiedPNG(const char* path, const BBitmap* bitmap, int32 scale, std::string* error)
{
	if (bitmap == nullptr || bitmap->ColorSpace() != B_CMAP8 || scale < 1) {
		if (error != nullptr)
			*error = std::string(path) + ": no 8-bit picture to write";
		return B_BAD_VALUE;
	}
	BScreen screen;
	// IntegerWidth is one less than the number of pixels, hence the plus one: a 16-pixel icon at
	// scale 8 becomes 128 wide.
	int32 width = (bitmap->Bounds().IntegerWidth() + 1) * scale;
	int32 height = (bitmap->Bounds().IntegerHeight() + 1) * scale;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	std::vector<uint8> pixels(size_t(width) * size_t(height) * 4);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			// Steps by BytesPerRow and not by the width, because bitmap rows may be padded. The
			// output has no padding, so its row length is width * 4.
			uint8 index = bits[(y / scale) * bitmap->BytesPerRow() + x / scale];
			PutRGB32(&pixels[(size_t(y) * size_t(width) + size_t(x)) * 4],
			    index == B_TRANSPARENT_MAGIC_CMAP8 ? Checker(x, y, scale)
			                                       : screen.ColorForIndex(index));
		}
	}
	return WritePNG(path, pixels.data(), width, height, width * 4, error);
}

status_t
WriteArtSheets(const char* folder, SampleIconRenderer render, std::string* error)
{
	std::string base = folder != nullptr ? folder : "build/screenshots";
	status_t status = WriteBuiltInArt(base, error);
	// Without a renderer only the built-in art is written, and that counts as success.
	if (status == B_OK && render != nullptr)
		status = WriteSampleIcons(base, render, error);
	return status;
}
