/*
 * Writes pictures to disk as PNG files, from raw bytes, from a palette bitmap and as the whole set
 * of art sheets, then reads them back and checks sizes and colours. Reading goes through ReadPNG
 * into a Picture, so the writers are judged by what a decoder sees. The shared fixture gives each
 * test a folder that does not exist at the start, so the writers have to make it. The test for the
 * whole set works in the build folder instead.
 */
#include "resources/ArtSheets.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <server/PNGWriter.h>

#include "common/ReferenceImage.h"
#include "icon/PeopleBitmapCreator.h"

namespace fs = std::filesystem;

namespace {

// A PNG read back, its pixels as colours.
struct Picture {
	uint32 width = 0;
	uint32 height = 0;
	PixelImage image;

	rgb_color At(uint32 x, uint32 y) const
	{
		// Alpha is the top byte, but make_color takes it last: 0xff102030 becomes red 0x10, green
		// 0x20, blue 0x30, alpha 0xff.
		uint32 pixel = image.At(int32(x), int32(y));
		return make_color(uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), uint8(pixel >> 24));
	}
};

bool
ReadPNG(const fs::path& path, Picture* picture)
{
	// The sizes are copied only after a successful read; on failure they are left as they were.
	if (!reference::ReadPNG(path.string(), &picture->image))
		return false;
	picture->width = uint32(picture->image.width);
	picture->height = uint32(picture->image.height);
	return true;
}

class ScratchFolder : public testing::Test {
protected:
	void SetUp() override
	{
		// The process number keeps test programs running at the same time apart, and the test name
		// keeps the tests within one program apart.
		fFolder = fs::temp_directory_path()
		    / ("zem-art-" + std::to_string(getpid()) + "-"
		        + testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
	}
	void TearDown() override { fs::remove_all(fFolder); }

	fs::path fFolder;
};

} // namespace

// The test framework takes the suite's name from TEST_F's first argument, so these typedefs let
// one fixture serve two suites.
typedef ScratchFolder PNGWriterTest;

TEST_F(PNGWriterTest, WritesPixelsThroughTheStride)
{
	// Three by two pixels, blue, green, red, alpha bytes, rows 16 bytes apart.
	const uint8 bits[32] = { 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 9, 10, 20, 30,
		40, 255, 255, 255, 255, 0, 0, 0, 0, 9, 9, 9, 9 };
	fs::path path = fFolder / "deeper" / "still" / "p.png";
	std::string error;
	// Three pixels take 12 of the 16 bytes in a row. The four 9s after them are padding and would
	// show up as a wrong pixel if the stride were ignored.
	ASSERT_EQ(WritePNG(path.c_str(), bits, 3, 2, 16, &error), B_OK) << error;
	Picture picture;
	ASSERT_TRUE(ReadPNG(path, &picture));
	ASSERT_EQ(picture.width, 3u);
	ASSERT_EQ(picture.height, 2u);
	// Red and blue change places against the input, as in 10, 20, 30, 40 becoming 30, 20, 10, 40.
	// Alpha is kept, and the colours are not scaled by it.
	const rgb_color expected[2][3]
	    = { { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } },
		      { { 30, 20, 10, 40 }, { 255, 255, 255, 255 }, { 0, 0, 0, 0 } } };
	for (uint32 y = 0; y < 2; y++) {
		for (uint32 x = 0; x < 3; x++)
			EXPECT_EQ(picture.At(x, y), expected[y][x]) << x << "," << y;
	}
}

TEST_F(PNGWriterTest, RefusesBadArguments)
{
	const uint8 bits[16] = {};
	fs::path path = fFolder / "bad.png";
	// The cases are no pixels, no width, no height, and a row of 7 bytes where two pixels need 8.
	struct Case {
		const void* bits;
		int32 width, height, stride;
	} cases[] = {
		{ nullptr, 1, 1, 4 },
		{ bits, 0, 1, 4 },
		{ bits, 1, 0, 4 },
		{ bits, 2, 1, 7 },
	};
	for (const Case& c : cases) {
		std::string error;
		EXPECT_EQ(WritePNG(path.c_str(), c.bits, c.width, c.height, c.stride, &error), B_BAD_VALUE)
		    << c.width << "x" << c.height << " stride " << c.stride;
		EXPECT_FALSE(error.empty());
		// The arguments must be refused before anything is made on disk.
		EXPECT_FALSE(fs::exists(path));
	}
}

TEST_F(PNGWriterTest, ReportsAFolderThatCannotBeMade)
{
	fs::create_directories(fFolder);
	// A plain file stands where a folder is needed, so making the folder fails whatever rights the
	// user has.
	std::ofstream(fFolder / "plain-file") << "x";
	const uint8 bits[4] = {};
	std::string error;
	fs::path path = fFolder / "plain-file" / "p.png";
	EXPECT_NE(WritePNG(path.c_str(), bits, 1, 1, 4, &error), B_OK);
	EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

typedef ScratchFolder ArtSheetsTest;

TEST_F(ArtSheetsTest, MagnifiesThroughThePalette)
{
	// A BRect includes its last row and column, so this is two by two pixels.
	BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
	// Indices 0 and 63 are black and white, and 255 is the transparent one.
	const uint8 pixels[4] = { 0, 63, 255, 249 };
	ASSERT_EQ(bitmap.SetBits(pixels, 4, 0, B_CMAP8), B_OK);
	fs::path path = fFolder / "m.png";
	ASSERT_EQ(WriteMagnifiedPNG(path.c_str(), &bitmap, 4), B_OK);
	Picture picture;
	ASSERT_TRUE(ReadPNG(path, &picture));
	ASSERT_EQ(picture.width, 8u);
	ASSERT_EQ(picture.height, 8u);
	BScreen screen;
	// Walks one 4 by 4 block and reaches the others by adding 4. The lower left block is left out,
	// since the transparent pixel there has no single colour.
	for (uint32 y = 0; y < 4; y++) {
		for (uint32 x = 0; x < 4; x++) {
			EXPECT_EQ(picture.At(x, y), make_color(0, 0, 0)) << x << "," << y;
			EXPECT_EQ(picture.At(x + 4, y), make_color(255, 255, 255));
			EXPECT_EQ(picture.At(x + 4, y + 4), screen.ColorForIndex(249));
		}
	}
	// The transparent square is an opaque grey checker.
	rgb_color light = picture.At(0, 4);
	// The checker's squares are two pixels wide: column 2 is dark in row 4 and light again in row
	// 6.
	rgb_color dark = picture.At(2, 4);
	EXPECT_NE(light, dark);
	EXPECT_EQ(light.alpha, 255);
	EXPECT_EQ(light.red, light.green);
	EXPECT_EQ(picture.At(2, 6), light);
	EXPECT_EQ(WriteMagnifiedPNG((fFolder / "n.png").c_str(), nullptr, 4), B_BAD_VALUE);
}

// Leaves the pictures in the build folder, so every test run refreshes them.
TEST(ArtScreenshotsTest, WritesEveryPicture)
{
	fs::path folder = fs::path(ZEM_BINARY_DIR) / "screenshots";
	std::string error;
	ASSERT_EQ(WriteArtSheets(folder.c_str(), RenderSampleWith<PeopleBitmapCreator>, &error), B_OK)
	    << error;
	// The sides fit an eightfold enlargement: 32 * 8 = 256 and 16 * 8 = 128.
	const std::pair<const char*, uint32> expected[]
	    = { { "art/person-large.png", 256 }, { "art/person-small.png", 128 },
		      { "art/ruzu-wa-okkotteiru-desu.png", 256 }, { "art/ruzu-wa-naiteru-desu.png", 256 },
		      { "art/ruzu-wa-ureshii-desu.png", 256 }, { "art/ruzu-wa-nemui-desu.png", 256 },
		      { "art/ruzu-wa-mezameteru-desu.png", 256 }, { "art/ok-button-on.png", 128 },
		      { "art/ok-button-off.png", 128 }, { "art/cancel-button-on.png", 128 },
		      { "art/cancel-button-off.png", 128 }, { "art/people-zem-button-on.png", 128 },
		      { "art/people-zem-button-off.png", 128 }, { "art/beos-l-std-icon.png", 256 },
		      { "art/beos-m-std-icon.png", 128 }, { "icons/default-large.png", 256 },
		      { "icons/default-small.png", 128 }, { "icons/red-large.png", 256 } };
	for (auto [name, side] : expected) {
		Picture picture;
		ASSERT_TRUE(ReadPNG(folder / name, &picture)) << name;
		EXPECT_EQ(picture.width, side) << name;
		EXPECT_EQ(picture.height, side) << name;
	}
}
