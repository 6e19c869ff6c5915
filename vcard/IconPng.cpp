/*
 * Expands 32 x 32 palette indices to RGBA bytes, has libpng write them as a PNG into a string, and
 * recognises such a PNG later. Encode owns the buffers and the libpng structures, while WriteRows
 * makes the libpng calls that can jump out on an error. The text chunk set there is what
 * IsPersonIcon searches for, so writing and recognising depend on the same two constants.
 */
#include "vcard/IconPng.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// IsPersonIcon compares both strings byte for byte, so a change to either one stops icons already
// exported from being recognised.
constexpr char kMarkKey[] = "Software";
constexpr char kMarkText[] = "People.zem person icon";

void
AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
	auto* out = static_cast<std::string*>(png_get_io_ptr(png));
	out->append(reinterpret_cast<const char*>(data), length);
}

void
NoFlush(png_structp)
{ }

// Owns the libpng write structures.
class PngWrite {
public:
	PngWrite()
	    : fPng(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
	    , fInfo(fPng != nullptr ? png_create_info_struct(fPng) : nullptr)
	{ }
	// libpng accepts null pointers here, so an object whose creation failed halfway is released
	// the same way.
	~PngWrite() { png_destroy_write_struct(&fPng, &fInfo); }
	PngWrite(const PngWrite&) = delete;
	PngWrite& operator=(const PngWrite&) = delete;
	bool Valid() const { return fPng != nullptr && fInfo != nullptr; }
	png_structp Png() const { return fPng; }
	png_infop Info() const { return fInfo; }

private:
	png_structp fPng;
	png_infop fInfo;
};

std::vector<png_byte>
Rgba(const std::string& pixels, const rgb_color* palette)
{
	std::vector<png_byte> rgba;
	rgba.reserve(pixels.size() * 4);
	for (char index : pixels) {
		// char may be signed; the cast keeps indices from 128 to 255 from becoming negative
		// offsets into the palette.
		uint8 entry = uint8(index);
		rgb_color colour = palette[entry];
		rgba.push_back(colour.red);
		rgba.push_back(colour.green);
		rgba.push_back(colour.blue);
		rgba.push_back(entry == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255);
	}
	return rgba;
}

// libpng reports errors by longjmp; nothing here owns anything that the
// jump would skip.
bool
WriteRows(const PngWrite& write, std::vector<png_byte>* rgba, std::string* out)
{
	// An error in any libpng call below returns here with a non-zero value, so this has to come
	// first. Whatever had reached out by then is discarded by Encode.
	if (setjmp(png_jmpbuf(write.Png())))
		return false;
	png_set_write_fn(write.Png(), out, AppendBytes, NoFlush);
	png_set_compression_level(write.Png(), 6);
	png_set_IHDR(write.Png(), write.Info(), IconPng::kSide, IconPng::kSide, 8,
	    PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	    PNG_FILTER_TYPE_DEFAULT);
	png_text mark {};
	mark.compression = PNG_TEXT_COMPRESSION_NONE;
	mark.key = const_cast<char*>(kMarkKey);
	mark.text = const_cast<char*>(kMarkText);
	png_set_text(write.Png(), write.Info(), &mark, 1);
	// Each pointer is the start of one row in rgba: row 2 begins at byte 2 * 32 * 4 = 256. libpng
	// keeps the pointers, so rgba must not change before png_write_png is done.
	png_bytep rows[IconPng::kSide];
	for (int32 row = 0; row < IconPng::kSide; row++)
		rows[row] = rgba->data() + size_t(row) * IconPng::kSide * 4;
	png_set_rows(write.Png(), write.Info(), rows);
	png_write_png(write.Png(), write.Info(), PNG_TRANSFORM_IDENTITY, nullptr);
	return true;
}

} // namespace

namespace IconPng {

std::string
Encode(const std::string& pixels, const rgb_color* palette)
{
	if (pixels.size() != size_t(kSide) * kSide || palette == nullptr)
		return std::string();
	PngWrite write;
	if (!write.Valid())
		return std::string();
	std::vector<png_byte> rgba = Rgba(pixels, palette);
	std::string out;
	if (!WriteRows(write, &rgba, &out))
		return std::string();
	return out;
}

bool
IsPersonIcon(const std::string& png)
{
	static const char kSignature[] = "\x89PNG\r\n\x1a\n";
	if (png.compare(0, 8, kSignature, 8) != 0)
		return false;
	// The mark is written before the picture data, near the start.
	std::string head = png.substr(0, 256);
	// The zero byte between key and text is added as a char, because a C string literal would end
	// at it.
	std::string chunk = std::string(kMarkKey) + '\0' + kMarkText;
	return head.find(chunk) != std::string::npos;
}

} // namespace IconPng
