// Whole-window pictures compared pixel for pixel with the references kept
// in tests/references. With ZEM_UPDATE_REFERENCES=1 in the environment the
// pictures drawn replace the references instead. On a mismatch the picture
// drawn (NAME.png) and a diff (NAME-diff.png: differing pixels red over a
// faded copy) go to references/ in the build folder, and the failure says
// where.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <support/SupportDefs.h>

class BWindow;

// Pixels as 0xAARRGGBB, rows packed.
struct PixelImage {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;

	uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

namespace reference {

// Flushes the window and compares what the screen shows of it.
testing::AssertionResult MatchesReference(BWindow* window, const std::string& name);
testing::AssertionResult MatchesReference(const PixelImage& drawn, const std::string& name);

// Where the reference of that name is kept, and where failures are written.
std::string ReferencePath(const std::string& name);
std::string FailureFolder();

// The comparison behind MatchesReference with both places given: the
// reference file, and the folder that receives NAME.png and NAME-diff.png.
testing::AssertionResult MatchesFile(const PixelImage& drawn, const std::string& name,
    const std::string& referencePath, const std::string& failureFolder);

// Reads any PNG as 0xAARRGGBB; false with the reason when it cannot.
bool ReadPNG(const std::string& path, PixelImage* image, std::string* error = nullptr);

} // namespace reference
