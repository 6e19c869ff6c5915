/*
 * Feeds UTF-8 text and byte offsets to a text buffer and checks the text, caret and selection that
 * come out, without a window. Three tables of rows run through one test body each: fill the
 * buffer, place the selection, do one operation, compare. Separate tests cover what a single row
 * cannot hold, such as several moves in a row or broken UTF-8. Offsets and limits count bytes, not
 * letters, so an expected value next to a multi-byte character has to be worked out in bytes.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <interface/TextBuffer.h>

namespace {

// "é" is two bytes, "€" three and "😀" four.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";

// One replacement and its result. selStart may be greater than selEnd, which stands for a
// selection made backwards, and a maxBytes of -1 means no limit. The strings are measured with
// strlen, so a row cannot hold a zero byte.
struct ReplaceCase {
	const char* name;
	const char* text;
	int32 selStart, selEnd;
	int32 maxBytes;
	const char* typed;
	const char* expected;
	int32 caret;
};

// gtest finds this by the type's namespace and prints a failing row by its name; without it the
// raw bytes of the struct would be printed.
std::ostream&
operator<<(std::ostream& out, const ReplaceCase& c)
{
	return out << c.name;
}

class ReplaceSelection : public testing::TestWithParam<ReplaceCase> { };

TEST_P(ReplaceSelection, GivesTextAndCaret)
{
	const ReplaceCase& c = GetParam();
	TextBuffer buffer;
	buffer.SetText(c.text, int32(strlen(c.text)));
	// Set before the replacement, since the limit bears on what is typed and not on the text
	// already there.
	buffer.SetMaxBytes(c.maxBytes);
	buffer.Select(c.selStart, c.selEnd);
	buffer.ReplaceSelection(c.typed, int32(strlen(c.typed)));
	EXPECT_EQ(buffer.Text(), c.expected);
	EXPECT_EQ(buffer.Caret(), c.caret);
	// Also holds for the rows where the typed text is refused, because those start from a bare
	// caret.
	EXPECT_FALSE(buffer.HasSelection());
}

// The room is counted after the selection is taken out: "abcd" with 1..3 selected keeps 2 of 4
// bytes, so "XYZ" is cut to "XY" and the caret lands on 1 + 2 = 3. A long paste is cut between
// characters: "ab" with a limit of 6 has 4 bytes left, which takes one three-byte euro sign and
// drops the second whole. A selection edge inside a character moves back to its first byte, so
// 2..3 in the last row acts like 1..1. The name column becomes part of the test name and must be
// unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, ReplaceSelection,
    testing::Values(ReplaceCase { "InsertAtCaret", "held", 2, 2, -1, "XY", "heXYld", 4 },
        ReplaceCase { "InsertAtStart", "abc", 0, 0, -1, "_", "_abc", 1 },
        ReplaceCase { "InsertAtEnd", "abc", 3, 3, -1, "!", "abc!", 4 },
        ReplaceCase { "ReplaceSelection", "hello world", 0, 5, -1, "bye", "bye world", 3 },
        ReplaceCase {
            "ReplaceBackwardsSelection", "hello world", 11, 6, -1, "you", "hello you", 9 },
        ReplaceCase { "DeleteAcrossSelection", "abcdef", 1, 5, -1, "", "af", 1 },
        ReplaceCase { "FullFieldRefusesByte", "abcd", 4, 4, 4, "e", "abcd", 4 },
        ReplaceCase { "FullFieldRefusesKeepsSelection", "abcd", 4, 4, 4, "\xC3\xA9", "abcd", 4 },
        ReplaceCase { "RoomForOneByteRefusesTwoByteChar", "abc", 3, 3, 4, "\xC3\xA9", "abc", 3 },
        ReplaceCase { "RoomForTwoTakesTwoByteChar", "ab", 2, 2, 4, "\xC3\xA9", "ab\xC3\xA9", 4 },
        ReplaceCase { "LongPasteCutAtCharBoundary", "ab", 2, 2, 6, "\xE2\x82\xAC\xE2\x82\xAC",
            "ab\xE2\x82\xAC", 5 },
        ReplaceCase { "LongPasteCutAfterAscii", "", 0, 0, 5, "xy\xF0\x9F\x98\x80", "xy", 2 },
        ReplaceCase { "SelectionFreesRoom", "abcd", 1, 3, 4, "XYZ", "aXYd", 3 },
        ReplaceCase { "SelectedMultiByteCharReplaced", "a\xC3\xA9z", 1, 3, -1, "e", "aez", 2 },
        ReplaceCase { "SelectionInsideCharSnapsBack", "a\xE2\x82\xACz", 2, 3, -1, "-",
            "a-\xE2\x82\xACz", 2 }),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// A move from a bare caret. The selection is expected in ascending order, so newCaret is needed to
// tell which of its ends moves: shift with the left arrow from 6 gives 3..6 with the caret at 3.
struct MoveCase {
	const char* name;
	const char* text;
	int32 caret;
	TextBuffer::Move move;
	TextBuffer::Extend extend;
	int32 selStart, selEnd, newCaret;
};

std::ostream&
operator<<(std::ostream& out, const MoveCase& c)
{
	return out << c.name;
}

class MoveCaret : public testing::TestWithParam<MoveCase> { };

TEST_P(MoveCaret, LandsOnBoundaries)
{
	const MoveCase& c = GetParam();
	TextBuffer buffer;
	buffer.SetText(c.text, int32(strlen(c.text)));
	buffer.Select(c.caret, c.caret);
	buffer.MoveCaret(c.move, c.extend);
	EXPECT_EQ(buffer.SelectionStart(), c.selStart);
	EXPECT_EQ(buffer.SelectionEnd(), c.selEnd);
	EXPECT_EQ(buffer.Caret(), c.newCaret);
}

using M = TextBuffer::Move;
constexpr TextBuffer::Extend kShift = TextBuffer::Extend::kYes;
constexpr TextBuffer::Extend kPlain = TextBuffer::Extend::kNo;

// The characters of kMixed start at 0, 1, 3, 6 and 10 and the text ends at 11, so a right arrow
// from 3 lands on 6. A word move to the right skips blanks and stops behind the next word: from 3
// in "one  two" it goes to 8. To the left it skips blanks and punctuation and stops at the start
// of a word, from 5 in "one, two" to 0.
INSTANTIATE_TEST_SUITE_P(Table, MoveCaret,
    testing::Values(MoveCase { "RightOverTwoBytes", kMixed, 1, M::kRight, kPlain, 3, 3, 3 },
        MoveCase { "RightOverThreeBytes", kMixed, 3, M::kRight, kPlain, 6, 6, 6 },
        MoveCase { "RightOverFourBytes", kMixed, 6, M::kRight, kPlain, 10, 10, 10 },
        MoveCase { "LeftOverFourBytes", kMixed, 10, M::kLeft, kPlain, 6, 6, 6 },
        MoveCase { "LeftAtStartStays", kMixed, 0, M::kLeft, kPlain, 0, 0, 0 },
        MoveCase { "RightAtEndStays", "ab", 2, M::kRight, kPlain, 2, 2, 2 },
        MoveCase { "ShiftRightSelects", kMixed, 1, M::kRight, kShift, 1, 3, 3 },
        MoveCase { "ShiftLeftSelects", kMixed, 6, M::kLeft, kShift, 3, 6, 3 },
        MoveCase { "ShiftHomeSelectsToStart", "hello", 3, M::kHome, kShift, 0, 3, 0 },
        MoveCase { "ShiftEndSelectsToEnd", "hello", 2, M::kEnd, kShift, 2, 5, 5 },
        MoveCase { "Home", "hello", 3, M::kHome, kPlain, 0, 0, 0 },
        MoveCase { "End", "hello", 1, M::kEnd, kPlain, 5, 5, 5 },
        MoveCase { "WordRightSkipsBlanks", "one  two", 3, M::kWordRight, kPlain, 8, 8, 8 },
        MoveCase { "WordLeftFromMiddle", "one two", 6, M::kWordLeft, kPlain, 4, 4, 4 },
        MoveCase { "WordLeftSkipsPunctuation", "one, two", 5, M::kWordLeft, kPlain, 0, 0, 0 }),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST(TextBuffer, ArrowWithoutShiftCollapsesSelectionToItsSide)
{
	TextBuffer buffer;
	buffer.SetText("abcdef", 6);
	buffer.Select(1, 4);
	// The caret goes to the near edge of the selection and not one character on from it: 1 for
	// left, and below 4 for right, not 5.
	buffer.MoveCaret(M::kLeft, kPlain);
	EXPECT_EQ(buffer.Caret(), 1);
	EXPECT_FALSE(buffer.HasSelection());
	buffer.Select(1, 4);
	buffer.MoveCaret(M::kRight, kPlain);
	EXPECT_EQ(buffer.Caret(), 4);
}

TEST(TextBuffer, ShiftArrowsShrinkAnExtendedSelection)
{
	TextBuffer buffer;
	buffer.SetText("abcdef", 6);
	// Offset 2 stays the fixed end throughout. The caret goes 3, 4, 3, which gives 2..3, then 2
	// and 1, where the selection has flipped to the other side and reads 1..2.
	buffer.Select(2, 2);
	buffer.MoveCaret(M::kRight, kShift);
	buffer.MoveCaret(M::kRight, kShift);
	buffer.MoveCaret(M::kLeft, kShift);
	EXPECT_EQ(buffer.SelectionStart(), 2);
	EXPECT_EQ(buffer.SelectionEnd(), 3);
	buffer.MoveCaret(M::kLeft, kShift);
	buffer.MoveCaret(M::kLeft, kShift);
	EXPECT_EQ(buffer.SelectionStart(), 1);
	EXPECT_EQ(buffer.SelectionEnd(), 2);
}

// Has no name column, so gtest numbers the rows and the printed text and offset tell them apart.
struct WordCase {
	const char* text;
	int32 offset;
	int32 start, end;
};

std::ostream&
operator<<(std::ostream& out, const WordCase& c)
{
	return out << '"' << c.text << "\" at " << c.offset;
}

class WordAt : public testing::TestWithParam<WordCase> { };

TEST_P(WordAt, FindsTheRunAroundTheOffset)
{
	const WordCase& c = GetParam();
	TextBuffer buffer;
	buffer.SetText(c.text, int32(strlen(c.text)));
	// No row expects -1, so an output that WordAt leaves untouched fails the comparison.
	int32 start = -1, end = -1;
	buffer.WordAt(c.offset, &start, &end);
	EXPECT_EQ(start, c.start);
	EXPECT_EQ(end, c.end);
}

// Blanks and punctuation form runs of their own: offset 6 in "hello   world" gives the blanks
// 5..8. At the very end of the text the run before it counts, so 15 gives 10..15. The accented
// letter is two bytes, which puts the end of its word at 5.
INSTANTIATE_TEST_SUITE_P(Table, WordAt,
    testing::Values(WordCase { "hello big world", 6, 6, 9 },
        WordCase { "hello big world", 8, 6, 9 }, WordCase { "hello big world", 0, 0, 5 },
        WordCase { "hello big world", 15, 10, 15 }, WordCase { "hello   world", 6, 5, 8 },
        WordCase { "a,b", 1, 1, 2 }, WordCase { "caf\xC3\xA9 bar", 2, 0, 5 },
        WordCase { "", 0, 0, 0 }));

TEST(TextBuffer, BackspaceAndDeleteRemoveWholeCharacters)
{
	TextBuffer buffer;
	buffer.SetText(kMixed, int32(strlen(kMixed)));
	// Offset 10 lies behind the four-byte character that starts at 6, so one backspace must remove
	// four bytes and leave the caret at 6.
	buffer.Select(10, 10);
	EXPECT_TRUE(buffer.DeleteBackward());
	EXPECT_EQ(buffer.Text(), "a\xC3\xA9\xE2\x82\xACz");
	EXPECT_EQ(buffer.Caret(), 6);
	buffer.Select(1, 1);
	EXPECT_TRUE(buffer.DeleteForward());
	EXPECT_EQ(buffer.Text(), "a\xE2\x82\xACz");
	buffer.Select(0, 0);
	EXPECT_FALSE(buffer.DeleteBackward());
	// The text is now 1 + 3 + 1 = 5 bytes long, so 5 is its end and there is nothing ahead to
	// delete; false tells the caller that nothing changed.
	buffer.Select(5, 5);
	EXPECT_FALSE(buffer.DeleteForward());
	EXPECT_EQ(buffer.Text(), "a\xE2\x82\xACz");
}

TEST(TextBuffer, SetTextKeepsTextLongerThanTheLimit)
{
	TextBuffer buffer;
	buffer.SetMaxBytes(3);
	buffer.SetText("abcdef", 6);
	EXPECT_EQ(buffer.Text(), "abcdef");
	EXPECT_EQ(buffer.Caret(), 6);
	EXPECT_FALSE(buffer.ReplaceSelection("x", 1));
	// Deleting still works, and typing does once there is room again.
	buffer.Select(0, 4);
	// Taking out four of the six bytes leaves two, and the limit of three then has room for the
	// one byte typed.
	EXPECT_TRUE(buffer.ReplaceSelection("x", 1));
	EXPECT_EQ(buffer.Text(), "xef");
}

TEST(TextBuffer, InsertShiftsASelectionBehindIt)
{
	TextBuffer buffer;
	buffer.SetText("abcdef", 6);
	buffer.Select(3, 5);
	// Two bytes go in at 1, ahead of the selection, so 3..5 becomes 5..7 and still covers "de".
	// The deletion below takes "aX" away and moves it back by two.
	EXPECT_EQ(buffer.Insert("XY", 2, 1), 2);
	EXPECT_EQ(buffer.SelectionStart(), 5);
	EXPECT_EQ(buffer.SelectionEnd(), 7);
	EXPECT_EQ(buffer.SelectedText(), "de");
	buffer.Delete(0, 2);
	EXPECT_EQ(buffer.Text(), "Ybcdef");
	EXPECT_EQ(buffer.SelectedText(), "de");
}

TEST(TextBuffer, BrokenUtf8MovesByteByByteAndNeverLoops)
{
	// A stray continuation byte, a lead byte without its tail, and an
	// over-long run of continuation bytes.
	const char broken[] = "\x80"
	                      "a\xE2"
	                      "b\xC3\xA9\xA9\xA9\xA9";
	TextBuffer buffer;
	// The size less one leaves out the closing zero byte; nine bytes remain.
	buffer.SetText(broken, int32(sizeof(broken) - 1));
	int32 steps = 0;
	// A NextBoundary that stood still would loop forever; the bound of 20, above the nine bytes,
	// ends the test instead.
	for (int32 at = 0; at < buffer.Length(); at = buffer.NextBoundary(at))
		ASSERT_LT(++steps, 20);
	// Each stray byte counts as a character of its own: the first byte, "a", the lone lead byte,
	// "b", the valid two-byte letter and three leftover continuation bytes make 8.
	EXPECT_EQ(steps, 8);
	int32 back = 0;
	for (int32 at = buffer.Length(); at > 0; at = buffer.PreviousBoundary(at))
		ASSERT_LT(++back, 20);
	EXPECT_EQ(back, steps);
}

TEST(TextBuffer, FittingPrefixNeverSplitsACharacter)
{
	const char* euro = "\xE2\x82\xAC";
	// Runs one byte past the six bytes of text, so the cap is tested too: room 5 gives 5 / 3 * 3 =
	// 3, and room 7 still gives 6.
	for (int32 room = 0; room <= 7; room++) {
		SCOPED_TRACE(room);
		int32 n = TextBuffer::FittingPrefix("\xE2\x82\xAC\xE2\x82\xAC", 6, room);
		EXPECT_EQ(n, std::min(room / 3 * 3, int32(6)));
		EXPECT_EQ(TextBuffer::CharacterLength(euro, 3), 3);
	}
}

} // namespace
