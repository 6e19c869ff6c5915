// A text field with names in other scripts, as the user meets it on the
// in-memory screen: keys and clicks by cluster and on the screen's order,
// and pixels of right-to-left text and colour emoji.
#include <gtest/gtest.h>
#include <string>

#include <interface/TextControl.h>
#include <interface/TextView.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Each Hebrew letter takes two bytes, so the boundaries in this word are 0, 2, 4 and 6. The flag
// is two characters of four bytes each that show as one sign.
const std::string kHebrew = "\xd7\x93\xd7\x95\xd7\x93"; // דוד
const std::string kFlag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"; // 🇩🇪
const std::string kGrinning = "\xf0\x9f\x98\x80"; // 😀
const char kLeft[] = { B_LEFT_ARROW, 0 };
const char kRight[] = { B_RIGHT_ARROW, 0 };
const char kBackspace[] = { B_BACKSPACE, 0 };

// Puts the control straight into the window and gives it no message, since these tests look at the
// caret, the text and the pixels.
class TextFieldScriptsTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow();
		fControl = new BTextControl(BRect(10, 10, 260, 30), "field", "Name", "", nullptr);
		fWindow->AddChild(fControl);
		fControl->SetDivider(40);
		fText = fControl->TextView();
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	void SetText(const std::string& text)
	{
		Locked(fWindow, [&] {
			fControl->SetText(text.c_str());
			fText->MakeFocus(true);
			return 0;
		});
		// Makes sure the new text is drawn before a test reads pixels or clicks on it.
		headless::Flush(fWindow);
	}

	std::string Text()
	{
		return Locked(fWindow, [&] { return std::string(fText->Text()); });
	}

	// Returns the end of the selection, which is the caret as long as nothing is selected, as in
	// these tests.
	int32 Caret()
	{
		return Locked(fWindow, [&] {
			int32 start = 0, end = 0;
			fText->GetSelection(&start, &end);
			return end;
		});
	}

	// The text's box in window coordinates.
	BRect TextBox()
	{
		return Locked(fWindow, [&] {
			BRect box = fText->Bounds();
			// Goes through screen coordinates and takes off the window's corner, which leaves the
			// box in window coordinates for clicks and pixel reads.
			box.OffsetTo(fText->ConvertToScreen(box.LeftTop()) - fWindow->Frame().LeftTop());
			return box;
		});
	}

	TestWindow* fWindow = nullptr;
	BTextControl* fControl = nullptr;
	BTextView* fText = nullptr;
};

TEST_F(TextFieldScriptsTest, OneBackspaceRemovesAWholeFlagOrFamily)
{
	SetText("");
	Locked(fWindow, [&] { return fText->MakeFocus(true), 0; });
	Type(fWindow, "a" + kFlag);
	EXPECT_EQ("a" + kFlag, Text());
	Key(fWindow, kBackspace);
	EXPECT_EQ("a", Text());

	// Five code points in 18 bytes that are joined into a single sign; one backspace has to remove
	// them together and keep the "x".
	std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
	SetText("x" + family);
	Key(fWindow, kBackspace);
	EXPECT_EQ("x", Text());
}

TEST_F(TextFieldScriptsTest, ArrowsMoveOnTheScreenInRightToLeftText)
{
	// The caret starts at the end, the left edge of the Hebrew word.
	SetText(kHebrew);
	ASSERT_EQ(6, Caret());
	// The end of the word is its left edge, so there is nowhere further left to go. The right
	// arrow then walks towards the start of the text: 4, 2 and 0.
	Key(fWindow, kLeft);
	EXPECT_EQ(6, Caret());
	Key(fWindow, kRight);
	EXPECT_EQ(4, Caret());
	Key(fWindow, kRight);
	Key(fWindow, kRight);
	EXPECT_EQ(0, Caret());
	// The caret is before the first letter in the text, so nothing is removed, although a letter
	// lies to its left on the screen.
	Key(fWindow, kBackspace);
	EXPECT_EQ(kHebrew, Text());
	// Moves from 0 to 2, behind the first letter; the backspace then removes that one and leaves
	// the other two.
	Key(fWindow, kLeft);
	Key(fWindow, kBackspace);
	EXPECT_EQ("\xd7\x95\xd7\x93", Text());
}

TEST_F(TextFieldScriptsTest, AClickAtTheRightOfHebrewTextPutsTheCaretAtItsStart)
{
	SetText(kHebrew);
	BPoint start = Locked(fWindow, [&] { return fText->PointAt(0); });
	BPoint end = Locked(fWindow, [&] { return fText->PointAt(6); });
	EXPECT_GT(start.x, end.x);
	BRect box = TextBox();
	// Right-to-left text starts at its right edge, so one pixel inside that edge is nearest to
	// offset 0, and one pixel inside the left edge to 6.
	Click(fWindow, BPoint(box.left + start.x - 1, box.top + box.Height() / 2));
	EXPECT_EQ(0, Caret());
	Click(fWindow, BPoint(box.left + end.x + 1, box.top + box.Height() / 2));
	EXPECT_EQ(6, Caret());
}

TEST_F(TextFieldScriptsTest, RightToLeftTextDrawsItsFirstLetterRightmost)
{
	// Dalet is drawn at both ends of "דוד"; "דו" draws vav at the left.
	SetText("\xd7\x93\xd7\x95");
	BRect box = TextBox();
	// The points run from right to left: offset 0 is the right edge, 2 lies between the letters
	// and 4 is the left edge.
	BPoint vav = Locked(fWindow, [&] { return fText->PointAt(2); });
	BPoint afterVav = Locked(fWindow, [&] { return fText->PointAt(4); });
	// Taken near the upper right corner of the field, away from the short text, which is drawn at
	// the left.
	uint32 background = headless::Pixel(fWindow, int32(box.right - 2), int32(box.top + 2));
	// Looks for a pixel unlike the background in the columns from "from" up to but not including
	// "to", over the whole height of the box.
	auto inked = [&](float from, float to) {
		for (int32 x = int32(box.left + from); x < int32(box.left + to); x++)
			for (int32 y = int32(box.top); y <= int32(box.bottom); y++)
				if (headless::Pixel(fWindow, x, y) != background)
					return true;
		return false;
	};
	// Vav is the narrow stroke at the left; dalet, wider, at the right.
	EXPECT_LT(afterVav.x, vav.x);
	EXPECT_TRUE(inked(afterVav.x, vav.x));
	BPoint daletRight = Locked(fWindow, [&] { return fText->PointAt(0); });
	EXPECT_TRUE(inked(vav.x, daletRight.x));
	// Starts two pixels past the edge, so ink on the edge itself does not count; behind the first
	// letter the field must be blank.
	EXPECT_FALSE(inked(daletRight.x + 2, daletRight.x + 20));
}

TEST_F(TextFieldScriptsTest, EmojiAreDrawnInColourTheHeightOfTheLine)
{
	SetText(kGrinning);
	BRect box = TextBox();
	float height = 0;
	BPoint top = Locked(fWindow, [&] { return fText->PointAt(0, &height); });
	float right = Locked(fWindow, [&] { return fText->PointAt(4).x; });
	int32 yellow = 0;
	// Start values that the first match replaces. If no pixel matches, the count of yellow pixels
	// fails first.
	int32 firstRow = INT32_MAX;
	int32 lastRow = -1;
	for (int32 y = int32(box.top); y <= int32(box.bottom); y++) {
		for (int32 x = int32(box.left + top.x); x < int32(box.left + right); x++) {
			uint32 pixel = headless::Pixel(fWindow, x, y);
			int32 red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
			// Strong red and green with little blue is yellow; a glyph drawn in one dark text
			// colour would give no match.
			if (red > 200 && green > 150 && blue < 100) {
				yellow++;
				firstRow = std::min(firstRow, y);
				lastRow = std::max(lastRow, y);
			}
		}
	}
	EXPECT_GT(yellow, 20);
	// The face fills most of the line and never more.
	EXPECT_GE(lastRow - firstRow + 1, int32(height * 0.6f));
	EXPECT_GE(firstRow, int32(box.top + top.y));
	EXPECT_LE(lastRow, int32(box.top + top.y + height - 1));
}

} // namespace
