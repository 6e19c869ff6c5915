// Editing by grapheme clusters: a flag, a family, a letter with its marks
// is stepped over and deleted whole.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <interface/TextBuffer.h>

namespace {

// Checks that TextBuffer handles a cluster of several code points as one unit when it deletes,
// moves the caret or cuts text to a byte limit. A table of single edits runs through ClusterEdit,
// and separate tests cover clusters that form while typing and the limit. Carets and lengths are
// byte offsets into UTF-8 text, so the expected numbers follow from the byte lengths of these
// samples; the flag takes 8.
const char* const kFlag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"; // 🇩🇪
// Four sequences of 4 bytes with three of 3 bytes between them make 25 bytes, the caret offset
// used in the table.
const char* const kFamily = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
                            "\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0\x9f\x91\xa6";
const char* const kThumbMedium = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";
const char* const kAccented = "e\xcc\x81"; // e + combining acute
const char* const kDevanagariKa = "\xe0\xa4\x95\xe0\xa4\xbe"; // का

enum class Edit { kBackspace, kDelete, kLeft, kRight };

// One edit on a given text; caret and caretAfter are byte offsets, not character counts.
struct EditCase {
	const char* name;
	std::string text;
	int32 caret;
	Edit edit;
	std::string expected;
	int32 caretAfter;
};

std::ostream&
operator<<(std::ostream& out, const EditCase& c)
{
	return out << c.name;
}

// In the first case "a" plus the flag is 1 + 8 = 9 bytes, and one backspace leaves the caret at 1.
// In the last, 12 is halfway through the second flag, which spans 8 to 16, and a step right must
// end at 16.
const EditCase kEdits[] = {
	{ "backspace after a flag", std::string("a") + kFlag, 9, Edit::kBackspace, "a", 1 },
	{ "delete before a flag", std::string(kFlag) + "b", 0, Edit::kDelete, "b", 0 },
	{ "backspace after a family", std::string(kFamily) + "x", 25, Edit::kBackspace, "x", 0 },
	{ "backspace after a skin tone", std::string("a") + kThumbMedium, 9, Edit::kBackspace, "a", 1 },
	{ "backspace after an accent", std::string("x") + kAccented, 4, Edit::kBackspace, "x", 1 },
	{ "delete before devanagari ka", std::string(kDevanagariKa) + "z", 0, Edit::kDelete, "z", 0 },
	{ "right over a family", std::string(kFamily) + "x", 0, Edit::kRight,
	    std::string(kFamily) + "x", 25 },
	{ "left over a flag", std::string("a") + kFlag, 9, Edit::kLeft, std::string("a") + kFlag, 1 },
	{ "a caret inside a cluster snaps back", std::string(kFlag) + kFlag, 12, Edit::kRight,
	    std::string(kFlag) + kFlag, 16 },
};

class ClusterEdit : public testing::TestWithParam<EditCase> { };

TEST_P(ClusterEdit, RemovesAndStepsOverWholeClusters)
{
	const EditCase& c = GetParam();
	TextBuffer buffer;
	buffer.SetText(c.text.data(), int32(c.text.size()));
	// Equal ends give a bare caret with nothing selected, so the delete calls act on a
	// neighbouring cluster.
	buffer.Select(c.caret, c.caret);
	switch (c.edit) {
	case Edit::kBackspace:
		EXPECT_TRUE(buffer.DeleteBackward());
		break;
	case Edit::kDelete:
		EXPECT_TRUE(buffer.DeleteForward());
		break;
	case Edit::kLeft:
		buffer.MoveCaret(TextBuffer::Move::kLeft, TextBuffer::Extend::kNo);
		break;
	case Edit::kRight:
		buffer.MoveCaret(TextBuffer::Move::kRight, TextBuffer::Extend::kNo);
		break;
	}
	// For the two moves the expected text equals the input, so this also proves that they change
	// nothing.
	EXPECT_EQ(c.expected, buffer.Text());
	EXPECT_EQ(c.caretAfter, buffer.Caret());
}

INSTANTIATE_TEST_SUITE_P(Table, ClusterEdit, testing::ValuesIn(kEdits));

TEST(TextBufferClusters, TypingTheSecondHalfOfAFlagJoinsIt)
{
	TextBuffer buffer;
	buffer.ReplaceSelection("\xf0\x9f\x87\xa9", 4);
	buffer.ReplaceSelection("\xf0\x9f\x87\xaa", 4);
	EXPECT_EQ(kFlag, buffer.Text());
	EXPECT_EQ(8, buffer.Caret());
	// The halves were typed separately, but a single backspace must remove all 8 bytes.
	EXPECT_TRUE(buffer.DeleteBackward());
	EXPECT_EQ("", buffer.Text());
}

TEST(TextBufferClusters, AMarkTypedAtTheStartJoinsTheCaretPastTheCluster)
{
	// A letter typed before a lone mark makes one cluster with it; the caret
	// may not stay between them.
	TextBuffer buffer;
	buffer.SetText("\xcc\x81", 2);
	// Puts the caret before the mark, so that the letter goes in front of it.
	buffer.Select(0, 0);
	buffer.ReplaceSelection("e", 1);
	EXPECT_EQ(kAccented, buffer.Text());
	// One byte for the letter and two for the mark put the caret at 3.
	EXPECT_EQ(3, buffer.Caret());
}

TEST(TextBufferClusters, TheByteLimitNeverSplitsAFlag)
{
	TextBuffer buffer;
	buffer.SetMaxBytes(12);
	std::string two = std::string(kFlag) + kFlag;
	// Only the first flag of the 16 bytes fits within 12, and a partial insertion still returns
	// true.
	EXPECT_TRUE(buffer.ReplaceSelection(two.data(), int32(two.size())));
	EXPECT_EQ(kFlag, buffer.Text());
	// Four bytes are left, half a flag: nothing goes in.
	EXPECT_FALSE(buffer.ReplaceSelection(kFlag, 8));
	EXPECT_EQ(kFlag, buffer.Text());
}

} // namespace
