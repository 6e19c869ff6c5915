/*
 * Checks where UTF-8 text may be cut without splitting what a reader sees as one character. One
 * table lists the expected byte offsets of all boundaries, the other the longest prefix that fits
 * a given room; each row runs as its own parameterized test. All positions are counted in bytes,
 * not characters.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <support/GraphemeBreaks.h>

namespace {

struct BreakCase {
	const char* name;
	std::string text;
	std::vector<int32> boundaries;
};

// Boundaries include 0 and the end of the text, so empty text gives a single 0. Regional
// indicators pair from the left: three of 4 bytes each give 0, 8, 12. Some literals are split so
// that a following "a" or "b" is not read as another hex digit.
const BreakCase kBreaks[] = {
	{ "empty", "", { 0 } },
	{ "ascii", "ab", { 0, 1, 2 } },
	{ "letter with a combining accent", "e\xcc\x81x", { 0, 3, 4 } },
	{ "two flags", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",
	    { 0, 8, 16 } },
	{ "a lone regional indicator then a flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
	    { 0, 8, 12 } },
	{ "zwj family then a letter",
	    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d"
	    "\xf0\x9f\x91\xa6x",
	    { 0, 25, 26 } },
	{ "skin tone",
	    "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"
	    "a",
	    { 0, 8, 9 } },
	{ "devanagari vowel signs",
	    "\xe0\xa4\x85\xe0\xa4\xa8\xe0\xa5\x81\xe0\xa4\xb7\xe0\xa5\x8d\xe0\xa4\x95\xe0\xa4\xbe",
	    { 0, 3, 9, 15, 21 } },
	{ "hangul jamo make one syllable", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", { 0, 9 } },
	{ "crlf stays together", "a\r\nb", { 0, 1, 3, 4 } },
	{ "broken bytes stand alone",
	    "a\xff\xcc\x81"
	    "b\xe2\x82",
	    { 0, 1, 2, 4, 5, 6, 7 } },
};

class GraphemeBreaksTest : public testing::TestWithParam<BreakCase> { };

TEST_P(GraphemeBreaksTest, FindsClusterBoundaries)
{
	const BreakCase& c = GetParam();
	EXPECT_EQ(c.boundaries, GraphemeBreaks::Of(c.text.data(), int32(c.text.size()))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, GraphemeBreaksTest, testing::ValuesIn(kBreaks));

struct PrefixCase {
	const char* name;
	std::string text;
	int32 room;
	int32 fitting;
};

// The family takes 4+3+4+3+4 = 18 bytes and is one cluster, so with room for 17 nothing fits and
// the result is 0.
const PrefixCase kPrefixes[] = {
	{ "all fits", "abc", 5, 3 },
	{ "no room", "abc", 0, 0 },
	{ "the cut falls inside a flag", "a\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", 6, 1 },
	{ "the cut falls inside a family",
	    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 17, 0 },
	{ "an accent stays with its letter", "xe\xcc\x81", 3, 1 },
	{ "the cut after a whole cluster", "e\xcc\x81y", 3, 3 },
};

class FittingPrefixTest : public testing::TestWithParam<PrefixCase> { };

TEST_P(FittingPrefixTest, CutsOnlyBetweenClusters)
{
	const PrefixCase& c = GetParam();
	EXPECT_EQ(c.fitting, GraphemeBreaks::FittingPrefix(c.text.data(), int32(c.text.size()), c.room))
	    << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FittingPrefixTest, testing::ValuesIn(kPrefixes));

TEST(GraphemeBreaksTest, A255ByteCutOfFlagsKeepsWholeFlags)
{
	std::string flags;
	while (flags.size() < 300)
		flags += "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
	int32 cut = GraphemeBreaks::FittingPrefix(flags.data(), int32(flags.size()), 255);
	// A flag takes 8 bytes: 31 flags make 248, and a 32nd would need 256.
	EXPECT_EQ(248, cut);
}

} // namespace
