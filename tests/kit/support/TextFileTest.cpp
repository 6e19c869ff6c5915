// Small text files read whole, the kernel's size-less ones included, and
// lines split into words the way the stream operators split them.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <support/TextFile.h>

#include "common/ScratchFolder.h"

namespace {

TEST(TextFileTest, WordsSplitAtEveryKindOfBlank)
{
	struct Case {
		std::string text;
		std::vector<std::string> words;
	};
	const Case cases[] = {
		{ "", {} },
		{ " \t\n", {} },
		{ "one", { "one" } },
		{ "  one two\tthree\n", { "one", "two", "three" } },
		{ "a\r\nb\v\fc", { "a", "b", "c" } },
		{ "(name with) 5", { "(name", "with)", "5" } },
	};
	for (const Case& c : cases)
		EXPECT_EQ(TextFile::Words(c.text), c.words) << "\"" << c.text << "\"";
}

TEST(TextFileTest, AFileWithoutASizeIsReadWhole)
{
	std::string bytes;
	ASSERT_TRUE(TextFile::Read("/proc/self/cmdline", &bytes));
	// The kernel reports a size of 0; the words are there all the same,
	// each ended by a zero byte.
	EXPECT_GT(bytes.size(), 1u);
	EXPECT_EQ(bytes.back(), '\0');
	EXPECT_FALSE(TextFile::FirstLine("/proc/self/stat").empty());
	EXPECT_EQ(TextFile::FirstLine("/proc/self/stat").find('\n'), std::string::npos);
}

TEST(TextFileTest, ALimitCutsAndAMissingFileFails)
{
	ScratchFolder scratch("zem-textfile");
	std::string path = scratch.MakeFile("lines", std::string(10000, 'x') + "\nsecond\n");
	std::string bytes = "old";
	ASSERT_TRUE(TextFile::Read(path.c_str(), &bytes, 5000));
	EXPECT_EQ(bytes, std::string(5000, 'x'));
	EXPECT_EQ(TextFile::FirstLine(path.c_str()), std::string(10000, 'x'));
	EXPECT_FALSE(TextFile::Read((scratch / "missing").c_str(), &bytes));
	EXPECT_TRUE(bytes.empty());
	EXPECT_EQ(TextFile::FirstLine((scratch / "missing").c_str()), "");
}

} // namespace
