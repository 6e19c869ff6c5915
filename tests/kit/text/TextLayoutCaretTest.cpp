// Where the caret stands and where it goes on shaped lines: left to
// right, right to left, mixed, and over clusters of many code points.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/BidiLevels.h>
#include <interface/Font.h>
#include <interface/TextLayout.h>

namespace {

const std::string kHebrew = "\xd7\x93\xd7\x95\xd7\x93"; // דוד, two bytes a letter
const std::string kArabic = "\xd9\x85\xd8\xad\xd9\x85\xd8\xaf"; // محمد
const std::string kFlag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";

std::shared_ptr<const TextLayout>
Lay(const std::string& text)
{
	return be_plain_font->Layout(text.data(), int32(text.size()));
}

// Every caret stop met by pressing an arrow from offset until it stops.
std::vector<int32>
Walk(const TextLayout& layout, int32 offset, TextLayout::Side side)
{
	std::vector<int32> stops { offset };
	while (true) {
		int32 next = layout.VisualNeighbour(stops.back(), side);
		if (next == stops.back())
			return stops;
		stops.push_back(next);
	}
}

TEST(TextLayoutCaretTest, LeftToRightCaretsGrowWithTheOffset)
{
	auto layout = Lay("Wave");
	EXPECT_EQ(TextLayout::Direction::kLeftToRight, layout->ParagraphDirection());
	EXPECT_EQ(0, layout->CaretX(0));
	for (int32 offset = 1; offset <= 4; offset++)
		EXPECT_GT(layout->CaretX(offset), layout->CaretX(offset - 1)) << offset;
	EXPECT_EQ(layout->Width(), layout->CaretX(4));
	EXPECT_EQ((std::vector<int32> { 0, 1, 2, 3, 4 }), Walk(*layout, 0, TextLayout::Side::kRight));
}

TEST(TextLayoutCaretTest, RightToLeftCaretsStartAtTheRight)
{
	for (const std::string& text : { kHebrew, kArabic }) {
		auto layout = Lay(text);
		int32 length = int32(text.size());
		EXPECT_EQ(TextLayout::Direction::kRightToLeft, layout->ParagraphDirection()) << text;
		EXPECT_EQ(layout->Width(), layout->CaretX(0)) << text;
		EXPECT_EQ(0, layout->CaretX(length)) << text;
		for (int32 offset = 2; offset <= length; offset += 2)
			EXPECT_LT(layout->CaretX(offset), layout->CaretX(offset - 2)) << text << offset;
		// The right arrow goes back towards the start of the text.
		std::vector<int32> expected;
		for (int32 offset = length; offset >= 0; offset -= 2)
			expected.push_back(offset);
		EXPECT_EQ(expected, Walk(*layout, length, TextLayout::Side::kRight)) << text;
	}
}

TEST(TextLayoutCaretTest, ArrowsVisitEveryStopOfMixedTextFromLeftToRight)
{
	// "ab דוד": the Hebrew word is shown reversed after the Latin one.
	std::string text = "ab " + kHebrew;
	auto layout = Lay(text);
	std::vector<int32> walk = Walk(*layout, 0, TextLayout::Side::kRight);
	// Six clusters, seven stops.
	EXPECT_EQ(7u, walk.size()) << testing::PrintToString(walk);
	float previous = -1;
	for (int32 offset : walk) {
		EXPECT_GE(layout->CaretX(offset), previous) << offset;
		previous = layout->CaretX(offset);
	}
	std::vector<int32> back = Walk(*layout, walk.back(), TextLayout::Side::kLeft);
	EXPECT_EQ(std::vector<int32>(walk.rbegin(), walk.rend()), back);
}

TEST(TextLayoutCaretTest, AFlagIsOneStopWide)
{
	auto layout = Lay("a" + kFlag + "b");
	EXPECT_EQ((std::vector<int32> { 0, 1, 9, 10 }), Walk(*layout, 0, TextLayout::Side::kRight));
	EXPECT_GT(layout->CaretX(9) - layout->CaretX(1), 8);
	// An offset inside the flag stands where the flag starts.
	EXPECT_EQ(layout->CaretX(1), layout->CaretX(5));
}

TEST(TextLayoutCaretTest, ALigatureSharesItsWidthAmongItsLetters)
{
	// DejaVu Sans draws "ffi" as one glyph; the caret still stops inside.
	auto layout = Lay("ffi");
	ASSERT_EQ(1u, layout->Glyphs().size());
	EXPECT_LT(layout->CaretX(0), layout->CaretX(1));
	EXPECT_LT(layout->CaretX(1), layout->CaretX(2));
	EXPECT_LT(layout->CaretX(2), layout->CaretX(3));
}

TEST(TextLayoutCaretTest, ClicksLandOnTheNearestClusterEdge)
{
	auto ltr = Lay("Wave");
	auto rtl = Lay(kHebrew);
	float w = ltr->CaretX(1);
	float h = rtl->Width() - rtl->CaretX(2);
	const struct {
		const char* what;
		const TextLayout* layout;
		float x;
		int32 offset;
	} cases[] = {
		{ "before the text", ltr.get(), -5, 0 },
		{ "left half of W", ltr.get(), w / 4, 0 },
		{ "right half of W", ltr.get(), w * 3 / 4, 1 },
		{ "past the end", ltr.get(), ltr->Width() + 10, 4 },
		{ "right half of the first hebrew letter", rtl.get(), rtl->Width() - h / 4, 0 },
		{ "left half of the first hebrew letter", rtl.get(), rtl->Width() - h * 3 / 4, 2 },
		{ "left of hebrew text", rtl.get(), -3, 6 },
		{ "right of hebrew text", rtl.get(), rtl->Width() + 3, 0 },
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.offset, c.layout->OffsetAt(c.x)) << c.what;
}

TEST(TextLayoutCaretTest, ASelectionAcrossDirectionsCoversSeparatePieces)
{
	// "ab דוד": selecting "b" and the first Hebrew letter shows two pieces,
	// because that letter is at the far right.
	std::string text = "ab " + kHebrew;
	auto layout = Lay(text);
	auto spans = layout->Spans(1, 5);
	ASSERT_EQ(2u, spans.size()) << testing::PrintToString(spans);
	EXPECT_EQ(layout->CaretX(1), spans[0].first);
	EXPECT_EQ(layout->Width(), spans[1].second);
	ASSERT_EQ(1u, layout->Spans(0, int32(text.size())).size());
}

TEST(BidiLevelsTest, VisualOrderReversesFromTheHighestLevel)
{
	const struct {
		std::vector<uint8> levels;
		std::vector<int32> order;
	} cases[] = {
		{ {}, {} },
		{ { 0, 0, 0 }, { 0, 1, 2 } },
		{ { 1, 1, 1 }, { 2, 1, 0 } },
		{ { 0, 1, 1, 0 }, { 0, 2, 1, 3 } },
		{ { 1, 2, 2, 1 }, { 3, 1, 2, 0 } },
		{ { 0, 0, 2, 2 }, { 0, 1, 2, 3 } },
		{ { 1, 1, 2, 2, 1 }, { 4, 2, 3, 1, 0 } },
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.order, BidiLevels::VisualOrder(c.levels)) << testing::PrintToString(c.levels);
}

TEST(BidiLevelsTest, TheFirstStrongCharacterSetsTheDirection)
{
	auto decode
	    = [](std::initializer_list<uint32> codePoints) { return std::vector<uint32>(codePoints); };
	EXPECT_FALSE(BidiLevels(decode({ '1', ' ', 'a', 0x5d3 })).IsRightToLeft());
	EXPECT_TRUE(BidiLevels(decode({ '1', ' ', 0x5d3, 'a' })).IsRightToLeft());
	EXPECT_FALSE(BidiLevels(decode({ '1', '2' })).IsRightToLeft());
	EXPECT_FALSE(BidiLevels({}).IsRightToLeft());
}

} // namespace
