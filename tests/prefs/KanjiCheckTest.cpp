/*
 * Checks that two fonts count as covering kanji when block bit 55 is set in both and not
 * otherwise. A table feeds pairs of unicode_block values to CoversKanji, and a last test expects
 * FontsCoverKanji to answer false when either font is null.
 */
#include "prefs/KanjiCheck.h"

#include <gtest/gtest.h>

namespace {

struct BlockCase {
	const char* what;
	unicode_block plain;
	unicode_block bold;
	bool kanji;
};

void
PrintTo(const BlockCase& c, std::ostream* out)
{
	*out << c.what;
}

class CoversKanjiTest : public testing::TestWithParam<BlockCase> { };

TEST_P(CoversKanjiTest, NeedsBit55InBothFonts)
{
	EXPECT_EQ(CoversKanji(GetParam().plain, GetParam().bold), GetParam().kanji);
}

const unicode_block kBit55 = unicode_block::Bit(55);
const unicode_block kLatin = unicode_block::Bit(0) | unicode_block::Bit(1);

// Bit 55 is bit 55 - 32 = 23 of the second 32-bit word, so shifting by 32 + 23 or by 55 sets the
// same bit. Bit(23) and Bit(64 + 55) have the same offset in another word or half and must not
// count.
INSTANTIATE_TEST_SUITE_P(Blocks, CoversKanjiTest,
    testing::Values(BlockCase { "both", kBit55, kBit55, true },
        BlockCase {
            "both with more blocks", kBit55 | kLatin, kBit55 | unicode_block::Bit(59), true },
        BlockCase { "second word's bit 23 set directly", unicode_block(uint64(1) << 55, 0),
            unicode_block(uint64(1) << (32 + 23), 0), true },
        BlockCase { "plain only", kBit55, kLatin, false },
        BlockCase { "bold only", kLatin, kBit55, false },
        BlockCase { "neither", kLatin, kLatin, false },
        BlockCase { "neighbouring bits", unicode_block::Bit(54) | unicode_block::Bit(56),
            unicode_block::Bit(54) | unicode_block::Bit(56), false },
        BlockCase {
            "bit 23 of the first word", unicode_block::Bit(23), unicode_block::Bit(23), false },
        BlockCase { "bit 55 of the high half", unicode_block::Bit(64 + 55),
            unicode_block::Bit(64 + 55), false },
        BlockCase { "empty", unicode_block(), unicode_block(), false }));

TEST(FontsCoverKanji, MissingFontHasNoKanji)
{
	BFont font;
	EXPECT_FALSE(FontsCoverKanji(nullptr, &font));
	EXPECT_FALSE(FontsCoverKanji(&font, nullptr));
}

} // namespace
