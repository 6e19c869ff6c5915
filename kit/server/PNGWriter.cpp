/*
 * Writes a 32-bit image to a PNG file through libpng, creating the parent directories first. The
 * pixels are reordered into a packed copy, Encode() writes that row by row, and the file counts as
 * written only if closing it succeeds too. On failure the partial file is removed and Fail()
 * passes back a status with a readable reason.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <png.h>
#include <system_error>
#include <vector>

#include <server/PNGWriter.h>

namespace {

// Closes the file only when an exception leaves WritePNG() early; the usual path releases it and
// closes it by hand.
struct FileCloser {
	void operator()(FILE* file) const { fclose(file); }
};

// libpng reports errors by longjmp; its state is released on every path.
class PNGWriteState {
public:
	PNGWriteState()
	{
		fPNG = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		if (fPNG != nullptr)
			fInfo = png_create_info_struct(fPNG);
	}
	~PNGWriteState() { png_destroy_write_struct(&fPNG, fInfo != nullptr ? &fInfo : nullptr); }
	// A copy would destroy the same libpng structures twice.
	PNGWriteState(const PNGWriteState&) = delete;
	PNGWriteState& operator=(const PNGWriteState&) = delete;

	bool IsValid() const { return fPNG != nullptr && fInfo != nullptr; }
	png_structp PNG() const { return fPNG; }
	png_infop Info() const { return fInfo; }

private:
	png_structp fPNG = nullptr;
	png_infop fInfo = nullptr;
};

// Blue, green, red, alpha in memory becomes red, green, blue, alpha rows.
std::vector<png_byte>
RGBARows(const uint8* bits, int32 width, int32 height, int32 bytesPerRow)
{
	std::vector<png_byte> rows(size_t(width) * size_t(height) * 4);
	for (int32 y = 0; y < height; y++) {
		// The source may have padding after each row, the result has none: with width 3 and a
		// stride of 16, row 2 is read at byte 32 and written at 24.
		const uint8* from = bits + size_t(y) * size_t(bytesPerRow);
		png_byte* to = rows.data() + size_t(y) * size_t(width) * 4;
		for (int32 x = 0; x < width; x++, from += 4, to += 4) {
			to[0] = from[2];
			to[1] = from[1];
			to[2] = from[0];
			to[3] = from[3];
		}
	}
	return rows;
}

// Returns false when libpng gave up; setjmp needs a frame without objects
// that have destructors.
bool
Encode(PNGWriteState& state, FILE* file, std::vector<png_bytep>& rows, int32 width, int32 height)
{
	// Must come before the other libpng calls: an error in any of them returns here a second time
	// with a nonzero value.
	if (setjmp(png_jmpbuf(state.PNG())))
		return false;
	png_init_io(state.PNG(), file);
	png_set_IHDR(state.PNG(), state.Info(), png_uint_32(width), png_uint_32(height), 8,
	    PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	    PNG_FILTER_TYPE_DEFAULT);
	png_write_info(state.PNG(), state.Info());
	png_write_image(state.PNG(), rows.data());
	png_write_end(state.PNG(), nullptr);
	return true;
}

status_t
Fail(status_t status, const std::string& why, std::string* error)
{
	if (error != nullptr)
		*error = why;
	return status;
}

} // namespace

status_t
WritePNG(const char* path, const void* bits, int32 width, int32 height, int32 bytesPerRow,
    std::string* error)
{
	if (path == nullptr || bits == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
		return Fail(B_BAD_VALUE, "no pixels or a stride shorter than a row", error);
	std::filesystem::path target(path);
	std::error_code code;
	// A bare file name has no parent, and there is nothing to create.
	if (target.has_parent_path())
		std::filesystem::create_directories(target.parent_path(), code);
	if (code)
		return Fail(BStatusFromErrno(code.value()),
		    target.parent_path().string() + ": " + code.message(), error);

	std::unique_ptr<FILE, FileCloser> file(fopen(path, "wb"));
	if (!file) {
		// Read before the message is built, as later calls may change errno.
		status_t status = BStatusFromErrno(errno);
		return Fail(status, std::string(path) + ": " + BStatusString(status), error);
	}
	std::vector<png_byte> pixels
	    = RGBARows(static_cast<const uint8*>(bits), width, height, bytesPerRow);
	// These point into pixels, which must neither grow nor go away before Encode() is done.
	std::vector<png_bytep> rows(static_cast<size_t>(height));
	for (int32 y = 0; y < height; y++)
		rows[size_t(y)] = pixels.data() + size_t(y) * size_t(width) * 4;

	PNGWriteState state;
	bool written = state.IsValid() && Encode(state, file.get(), rows, width, height);
	// Buffered data may reach the disk only now, so a full disk can show up here. Releasing first
	// prevents a second close.
	bool closed = fclose(file.release()) == 0;
	if (written && closed)
		return B_OK;
	// A failure to remove is ignored; the write error is what the caller gets.
	std::filesystem::remove(target, code);
	return Fail(B_IO_ERROR, std::string(path) + ": the PNG could not be written", error);
}
