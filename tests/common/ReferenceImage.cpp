/*
 * Compares what a window shows, or a picture already in memory, pixel by pixel with a PNG kept as
 * reference. Both MatchesReference() forms end in MatchesFile(), which first removes the pictures
 * of an earlier failure, then either refreshes the reference, when the environment asks for it, or
 * reads it and compares. A mismatch leaves the drawn picture and one of the differences in the
 * failure folder, and the message tells where they lie. Pixels are held as 0xAARRGGBB throughout,
 * so bytes read from a PNG are reordered on the way in.
 */
#include "ReferenceImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <sstream>

#include <server/HeadlessBackend.h>
#include <server/PNGWriter.h>

#include "Headless.h"

namespace reference {

namespace {

	constexpr uint32 kDiffMark = 0xffff0000u;

	// Just the value "1" counts; unset, empty, "0" or "yes" leave the references alone.
	bool UpdateRequested()
	{
		const char* value = getenv("ZEM_UPDATE_REFERENCES");
		return value != nullptr && strcmp(value, "1") == 0;
	}

	std::string Hex(uint32 pixel)
	{
		char text[16];
		snprintf(text, sizeof(text), "%08x", pixel);
		return text;
	}

	status_t Write(const PixelImage& image, const std::string& path, std::string* error)
	{
		// 0xAARRGGBB in memory is the blue, green, red, alpha the writer takes.
		return WritePNG(
		    path.c_str(), image.pixels.data(), image.width, image.height, image.width * 4, error);
	}

	// A pixel the same in both keeps its own colour, faded, so the picture
	// stays recognisable around the red of the differing ones.
	uint32 Faded(uint32 pixel)
	{
		// The mean of the three channels, 0 to 255, is squeezed into 0xc0 to 0xff: black gives
		// 0xc0 and white 0xc0 + 63 = 0xff. The result is a light grey with equal channels, so it
		// cannot be taken for the red mark.
		uint32 grey = (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
		uint32 light = 0xc0 + grey / 4;
		return 0xff000000u | (light << 16) | (light << 8) | light;
	}

	// The edges are inclusive pixel positions and mean something once count is above 0; before
	// that right and bottom lie left of and above the origin, an empty box.
	struct Difference {
		int64 count = 0;
		int32 left = 0;
		int32 top = 0;
		int32 right = -1;
		int32 bottom = -1;
		int32 firstX = -1;
		int32 firstY = -1;
		PixelImage picture;
	};

	// Pixels outside one of the two pictures count as different.
	Difference Compare(const PixelImage& drawn, const PixelImage& expected)
	{
		Difference difference;
		PixelImage& picture = difference.picture;
		picture.width = std::max(drawn.width, expected.width);
		picture.height = std::max(drawn.height, expected.height);
		// The picture starts out wholly red and equal pixels are painted over, so differing ones,
		// and those outside either picture, need no further step.
		picture.pixels.assign(size_t(picture.width) * size_t(picture.height), kDiffMark);
		for (int32 y = 0; y < picture.height; y++) {
			for (int32 x = 0; x < picture.width; x++) {
				// These tests also guard At(), which is asked for positions inside both pictures
				// alone.
				bool inDrawn = x < drawn.width && y < drawn.height;
				bool inExpected = x < expected.width && y < expected.height;
				if (inDrawn && inExpected && drawn.At(x, y) == expected.At(x, y)) {
					picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]
					    = Faded(drawn.At(x, y));
					continue;
				}
				// Rows are walked from the top, so the first difference fixes the top edge for
				// good and the latest one is the bottom. Left and right need min and max:
				// differences at 5,2 and then 3,4 give a first pixel of 5,2 and a box from 3,2 to
				// 5,4.
				if (difference.count++ == 0) {
					difference.firstX = difference.left = difference.right = x;
					difference.firstY = difference.top = difference.bottom = y;
				}
				difference.left = std::min(difference.left, x);
				difference.right = std::max(difference.right, x);
				difference.bottom = y;
			}
		}
		return difference;
	}

	testing::AssertionResult Update(const PixelImage& drawn, const std::string& path)
	{
		PixelImage kept;
		// A reference with the same pixels is not written again, so a refresh touches and reports
		// just the pictures that changed. One that is missing or unreadable is written anew.
		if (ReadPNG(path, &kept) && Compare(drawn, kept).count == 0)
			return testing::AssertionSuccess();
		std::string error;
		if (Write(drawn, path, &error) != B_OK)
			return testing::AssertionFailure()
			    << "cannot write the reference " << path << ": " << error;
		printf("reference %s updated\n", path.c_str());
		return testing::AssertionSuccess();
	}

	std::string UpdateHint()
	{
		return "if the change is intended, refresh the references with\n"
		       "  ZEM_UPDATE_REFERENCES=1 ctest --test-dir build -R Reference\n"
		       "and look at each changed picture before committing it";
	}

} // namespace

std::string
ReferencePath(const std::string& name)
{
	return std::string(ZEM_SOURCE_DIR) + "/tests/references/" + name + ".png";
}

std::string
FailureFolder()
{
	return std::string(ZEM_BINARY_DIR) + "/references";
}

// The image is filled in after the whole file has been decoded, so on failure the caller's picture
// is unchanged and error, if given, holds the reason from libpng.
bool
ReadPNG(const std::string& path, PixelImage* image, std::string* error)
{
	png_image png = {};
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&png, path.c_str())) {
		if (error != nullptr)
			*error = png.message;
		return false;
	}
	// Set between the two reading calls, this makes libpng convert whatever the file holds to four
	// bytes a pixel. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
	png.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
	// The row stride of 0 means rows without padding, which the index * 4 below relies on.
	bool done = png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr);
	if (!done && error != nullptr)
		*error = png.message;
	png_image_free(&png);
	if (!done)
		return false;
	image->width = int32(png.width);
	image->height = int32(png.height);
	image->pixels.resize(size_t(png.width) * size_t(png.height));
	for (size_t index = 0; index < image->pixels.size(); index++) {
		// The bytes come as red, green, blue, alpha: 11 22 33 ff becomes 0xff112233. The casts
		// come before the shifts because a byte is promoted to int, where an alpha of 0xff moved
		// by 24 bits would not fit.
		const png_byte* p = &rgba[index * 4];
		image->pixels[index]
		    = (uint32(p[3]) << 24) | (uint32(p[0]) << 16) | (uint32(p[1]) << 8) | p[2];
	}
	return true;
}

testing::AssertionResult
MatchesReference(BWindow* window, const std::string& name)
{
	HeadlessBackend* backend = headless::Start();
	if (backend == nullptr)
		return testing::AssertionFailure() << "no in-memory screen";
	// The references are drawn at the screen's own size.
	if (backend->Scale() != 1)
		return testing::AssertionFailure() << "the screen is scaled by " << backend->Scale();
	// A window may post to itself while it draws; the second round draws
	// what those messages changed.
	for (int32 round = 0; round < 2; round++) {
		if (headless::Flush(window) != B_OK)
			return testing::AssertionFailure() << name << ": the window does not answer";
	}
	PixelImage drawn;
	// Read after the flushes above, so the pixels are those of the finished drawing; the call also
	// fills in the width and height.
	drawn.pixels = backend->Pixels(headless::Surface(window), &drawn.width, &drawn.height);
	return MatchesReference(drawn, name);
}

testing::AssertionResult
MatchesReference(const PixelImage& drawn, const std::string& name)
{
	return MatchesFile(drawn, name, ReferencePath(name), FailureFolder());
}

testing::AssertionResult
MatchesFile(const PixelImage& drawn, const std::string& name, const std::string& referencePath,
    const std::string& failureFolder)
{
	// The pictures of an earlier failure would mislead.
	std::string actualPath = failureFolder + "/" + name + ".png";
	std::string diffPath = failureFolder + "/" + name + "-diff.png";
	// Passing an error code keeps remove() from throwing; a file that is not there is the usual
	// case and no reason to stop.
	std::error_code ignored;
	std::filesystem::remove(actualPath, ignored);
	std::filesystem::remove(diffPath, ignored);
	// Checked before a refresh, so that an empty drawing cannot replace a good reference.
	if (drawn.width <= 0 || drawn.height <= 0)
		return testing::AssertionFailure() << name << ": nothing was drawn";
	if (UpdateRequested())
		return Update(drawn, referencePath);

	PixelImage expected;
	std::string error;
	// A missing reference is a failure, not a reason to make one: the picture goes to the failure
	// folder, where it can be looked at before a refresh is asked for.
	if (!ReadPNG(referencePath, &expected, &error)) {
		Write(drawn, actualPath, nullptr);
		return testing::AssertionFailure()
		    << name << ": no reference at " << referencePath << " (" << error << ")\n"
		    << "the picture drawn is " << actualPath << "\n"
		    << UpdateHint();
	}
	Difference difference = Compare(drawn, expected);
	if (difference.count == 0)
		return testing::AssertionSuccess();

	Write(drawn, actualPath, nullptr);
	Write(difference.picture, diffPath, nullptr);
	std::ostringstream why;
	why << name << ": " << difference.count << " pixels differ from " << referencePath;
	// With different sizes the strip beyond the smaller picture counts as differing, so the sizes
	// are told to explain a large number.
	if (drawn.width != expected.width || drawn.height != expected.height) {
		why << "\nthe window is " << drawn.width << " x " << drawn.height << ", the reference "
		    << expected.width << " x " << expected.height;
	}
	why << "\nthey lie within " << difference.left << "," << difference.top << " to "
	    << difference.right << "," << difference.bottom << "; the first, at " << difference.firstX
	    << "," << difference.firstY;
	// The first difference may lie outside one picture, where there is no colour to show. With 100
	// x 50 drawn, a reference of 90 x 50 and the shared part equal, it is at 90,0, and the message
	// gives the position without the two values.
	bool bothHaveIt = difference.firstX < drawn.width && difference.firstY < drawn.height
	    && difference.firstX < expected.width && difference.firstY < expected.height;
	if (bothHaveIt) {
		why << ", is " << Hex(drawn.At(difference.firstX, difference.firstY)) << " instead of "
		    << Hex(expected.At(difference.firstX, difference.firstY));
	}
	why << "\nthe picture drawn is " << actualPath << "\nthe differences (red) are in " << diffPath
	    << "\n"
	    << UpdateHint();
	return testing::AssertionFailure() << why.str();
}

} // namespace reference
