// The comparison every reference picture relies on: a single changed
// pixel or a changed size fails and is shown in the diff, a missing
// reference fails with the way to make one, and only the update switch
// rewrites a reference.
#include "common/ReferenceImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// A picture with something to see: a gradient with a dark bar.
PixelImage
Sample(int32 width = 12, int32 height = 8)
{
	// Pixels are alpha, red, green and blue from the top byte down. Red rises by 8 a column from
	// 0x80 and green by 0x10 a row, so both stay within their byte up to 16 columns and 16 rows. A
	// colour depends only on its position, so a taller sample begins with the same rows.
	PixelImage image;
	image.width = width;
	image.height = height;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint32 level = y == 3 ? 0x20 : uint32(0x80 + 8 * x);
			image.pixels.push_back(0xff000000u | (level << 16) | (uint32(0x10 * y) << 8) | 0x40);
		}
	}
	return image;
}

// Tests first store a reference with Keep, which runs the same comparison with the update switch
// on, and then use Check with it off. The switch is an environment variable shared by the whole
// program, so it is cleared before and after each test.
class ReferenceImageTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The test main's scratch folder, removed when the program ends.
		const char* scratch = getenv("ZEM_TEST_SCRATCH");
		// Must come before the string is built, since a std::string cannot be made from a null
		// pointer.
		ASSERT_NE(scratch, nullptr);
		// Each test has a folder of its own, because they all use the name "sample".
		fFolder = std::string(scratch) + "/"
		    + testing::UnitTest::GetInstance()->current_test_info()->name();
		std::filesystem::create_directories(fFolder + "/failures");
		unsetenv("ZEM_UPDATE_REFERENCES");
	}

	// Also runs when an assertion has left a test or Keep early, with the switch still set.
	void TearDown() override { unsetenv("ZEM_UPDATE_REFERENCES"); }

	std::string Reference() const { return fFolder + "/sample.png"; }
	std::string Failures() const { return fFolder + "/failures"; }

	testing::AssertionResult Check(const PixelImage& drawn) const
	{
		return reference::MatchesFile(drawn, "sample", Reference(), Failures());
	}

	void Keep(const PixelImage& image) const
	{
		setenv("ZEM_UPDATE_REFERENCES", "1", 1);
		ASSERT_TRUE(Check(image));
		unsetenv("ZEM_UPDATE_REFERENCES");
	}

	static PixelImage Read(const std::string& path)
	{
		PixelImage image;
		std::string error;
		// Not an ASSERT, which can only be used in a function that returns void.
		EXPECT_TRUE(reference::ReadPNG(path, &image, &error)) << path << ": " << error;
		return image;
	}

	std::string fFolder;
};

TEST_F(ReferenceImageTest, TheSamePicturePassesAndLeavesNoFailureFiles)
{
	Keep(Sample());
	EXPECT_TRUE(Check(Sample()));
	EXPECT_FALSE(std::filesystem::exists(Failures() + "/sample.png"));
	EXPECT_FALSE(std::filesystem::exists(Failures() + "/sample-diff.png"));
}

TEST_F(ReferenceImageTest, OneChangedPixelFailsAndIsMarkedInTheDiff)
{
	Keep(Sample());
	// The change below is at index 5 * 12 + 7 = 67, which is column 7 of row 5, and takes blue
	// from 0x40 to 0x41.
	PixelImage drawn = Sample();
	// Only the lowest bit of one colour component: no tolerance.
	drawn.pixels[size_t(5) * size_t(drawn.width) + 7] ^= 0x1;
	testing::AssertionResult result = Check(drawn);
	ASSERT_FALSE(result);
	std::string message = result.message();
	EXPECT_NE(message.find("1 pixels differ"), std::string::npos) << message;
	EXPECT_NE(message.find("at 7,5"), std::string::npos) << message;
	EXPECT_NE(message.find(Failures() + "/sample-diff.png"), std::string::npos) << message;
	EXPECT_NE(message.find("ZEM_UPDATE_REFERENCES=1"), std::string::npos) << message;

	// The drawn picture is kept under the reference's name beside the diff, exactly as it was
	// drawn.
	PixelImage actual = Read(Failures() + "/sample.png");
	EXPECT_EQ(actual.pixels, drawn.pixels);
	PixelImage diff = Read(Failures() + "/sample-diff.png");
	ASSERT_EQ(diff.width, drawn.width);
	ASSERT_EQ(diff.height, drawn.height);
	for (int32 y = 0; y < diff.height; y++) {
		for (int32 x = 0; x < diff.width; x++) {
			// Checked both ways: the changed pixel must be pure red, and no other pixel may be.
			bool marked = x == 7 && y == 5;
			EXPECT_EQ(diff.At(x, y) == 0xffff0000u, marked) << x << "," << y;
		}
	}
	// The reference itself stays as it was.
	EXPECT_EQ(Read(Reference()).pixels, Sample().pixels);
}

TEST_F(ReferenceImageTest, AnotherSizeFailsAndSaysBothSizes)
{
	Keep(Sample(12, 8));
	// The first eight rows are equal, so only the 108 - 96 = 12 pixels of the ninth row can
	// differ.
	testing::AssertionResult result = Check(Sample(12, 9));
	ASSERT_FALSE(result);
	std::string message = result.message();
	EXPECT_NE(message.find("12 x 9, the reference 12 x 8"), std::string::npos) << message;
	// The extra row is all difference.
	EXPECT_NE(message.find("12 pixels differ"), std::string::npos) << message;
}

TEST_F(ReferenceImageTest, AMissingReferenceFailsWithTheWayToMakeOne)
{
	testing::AssertionResult result = Check(Sample());
	ASSERT_FALSE(result);
	std::string message = result.message();
	EXPECT_NE(message.find("no reference at " + Reference()), std::string::npos) << message;
	EXPECT_NE(message.find("ZEM_UPDATE_REFERENCES=1"), std::string::npos) << message;
	// The picture is saved even though there was nothing to compare it with.
	EXPECT_EQ(Read(Failures() + "/sample.png").pixels, Sample().pixels);
	// Failing must not create the reference, or the next run would pass unseen.
	EXPECT_FALSE(std::filesystem::exists(Reference()));
}

TEST_F(ReferenceImageTest, OnlyTheSwitchSetToOneRewritesTheReference)
{
	Keep(Sample());
	PixelImage changed = Sample();
	changed.pixels[0] = 0xff123456u;
	// The reference is not restored between rounds, so a value that wrongly rewrote it would also
	// make the next round's check pass.
	for (const char* value : { "0", "yes", "" }) {
		setenv("ZEM_UPDATE_REFERENCES", value, 1);
		EXPECT_FALSE(Check(changed)) << "ZEM_UPDATE_REFERENCES=" << value;
	}
	setenv("ZEM_UPDATE_REFERENCES", "1", 1);
	EXPECT_TRUE(Check(changed));
	unsetenv("ZEM_UPDATE_REFERENCES");
	EXPECT_EQ(Read(Reference()).pixels, changed.pixels);
	// With the switch off again, the rewritten reference is the one that counts.
	EXPECT_TRUE(Check(changed));
}

TEST_F(ReferenceImageTest, ADamagedReferenceIsReportedNotRead)
{
	// The signature is right, so only reading further shows that there is no picture.
	std::ofstream(Reference(), std::ios::binary) << "\x89PNG\r\n\x1a\n but then nothing";
	PixelImage image;
	std::string error;
	EXPECT_FALSE(reference::ReadPNG(Reference(), &image, &error));
	EXPECT_FALSE(error.empty());
	testing::AssertionResult result = Check(Sample());
	ASSERT_FALSE(result);
	// In the comparison, a reference that cannot be read is reported in the same words as a
	// missing one.
	EXPECT_NE(std::string(result.message()).find("no reference at"), std::string::npos);
}

} // namespace
