// A field with hidden typing, as a password field: what reaches the screen
// is the same whatever was typed (only the number of characters shows),
// and nothing of the text leaves through the clipboard or the primary
// selection, while typing, pasting and moving work as in any field.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <app/Clipboard.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/DisplayServer.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

const char kLeft[] = { B_LEFT_ARROW, 0 };
const char kHome[] = { B_HOME, 0 };

class HiddenTypingTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow();
		fControl = new BTextControl(BRect(10, 10, 260, 26), "password", "Password", "", nullptr);
		fWindow->AddChild(fControl);
		fText = fControl->TextView();
		fText->HideTyping(true);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	// The text, focused and all selected, so that no blinking caret is
	// drawn; with input-method text at the end when given.
	void Show(const std::string& text, const std::string& composing = std::string())
	{
		Locked(fWindow, [&] {
			fControl->SetText(text.c_str());
			fText->MakeFocus(true);
			fText->SelectAll();
			return 0;
		});
		headless::Start()->InjectTextEditing(
		    headless::Surface(fWindow), composing.c_str(), 0, int32(composing.size()));
		headless::Flush(fWindow);
	}

	std::vector<uint32> Screen()
	{
		int32 width = 0, height = 0;
		return headless::Start()->Pixels(headless::Surface(fWindow), &width, &height);
	}

	std::vector<uint32> Shown(const std::string& text, const std::string& composing = std::string())
	{
		Show(text, composing);
		return Screen();
	}

	void SetHidden(bool hidden)
	{
		Locked(fWindow, [&] {
			fText->HideTyping(hidden);
			return 0;
		});
	}

	std::string Text()
	{
		return Locked(fWindow, [&] { return std::string(fText->Text()); });
	}

	static std::string Primary()
	{
		std::string text;
		DisplayServer::Default()->GetPrimarySelectionText(&text);
		return text;
	}

	TestReaper fReaper { 30, "a hidden typing test" };
	TestWindow* fWindow = nullptr;
	BTextControl* fControl = nullptr;
	BTextView* fText = nullptr;
};

TEST_F(HiddenTypingTest, OnlyTheNumberOfCharactersReachesTheScreen)
{
	// Pairs of texts as unlike on the screen as letters can be, each pair
	// with as many characters (a letter with its mark is one).
	const std::pair<std::string, std::string> pairs[] = {
		{ "WWWWWW", "iiiiii" },
		{ "hunter2", "#%&@MQ0" },
		{ "e\xCC\x81t\xC3\xA9", "xyz" },
		{ "\xE3\x81\x8B\xE3\x81\x8B", "ab" },
	};
	for (const auto& [one, other] : pairs) {
		SCOPED_TRACE(one + " / " + other);
		std::vector<uint32> hiddenOne = Shown(one);
		EXPECT_EQ(hiddenOne, Shown(other));
		SetHidden(false);
		EXPECT_NE(Shown(one), Shown(other)) << "the texts look alike anyway";
		SetHidden(true);
	}
	// The bullets are drawn: one more character shows.
	EXPECT_NE(Shown("abc"), Shown("abcd"));
	EXPECT_NE(Shown(""), Shown("a"));
}

TEST_F(HiddenTypingTest, InputMethodTextIsHiddenToo)
{
	std::vector<uint32> one = Shown("ab", "\xE3\x81\x8B\xE3\x81\x8D");
	EXPECT_EQ(Locked(fWindow, [&] { return fText->InlineInput(); }), "\xE3\x81\x8B\xE3\x81\x8D");
	EXPECT_EQ(one, Shown("ab", "xy"));
	SetHidden(false);
	EXPECT_NE(Shown("ab", "\xE3\x81\x8B\xE3\x81\x8D"), Shown("ab", "xy"));
}

TEST_F(HiddenTypingTest, NothingLeavesByTheClipboardOrThePrimarySelection)
{
	Show("");
	Type(fWindow, "s3cret");
	ASSERT_EQ(Text(), "s3cret");
	SetClipboardText("before");
	DisplayServer::Default()->SetPrimarySelectionText("before");
	Key(fWindow, "a", B_COMMAND_KEY | B_CONTROL_KEY);
	Key(fWindow, "c", B_COMMAND_KEY | B_CONTROL_KEY);
	Key(fWindow, "x", B_COMMAND_KEY | B_CONTROL_KEY);
	for (uint32 what : { uint32(B_COPY), uint32(B_CUT) }) {
		BMessage message(what);
		fWindow->PostMessage(&message, fText);
	}
	headless::Flush(fWindow);
	EXPECT_EQ(ClipboardText(), "before");
	EXPECT_EQ(Text(), "s3cret");
	// Selecting by the mouse and by keys offers nothing either.
	Click(fWindow, InWindow(fText, BPoint(4, 8)), 1);
	Click(fWindow, InWindow(fText, BPoint(4, 8)), 2);
	Key(fWindow, kHome, B_SHIFT_KEY);
	EXPECT_EQ(Primary(), "before");

	// A password can still be pasted in, from a password manager.
	SetClipboardText("pasted");
	Show("");
	Key(fWindow, "v", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Text(), "pasted");
}

// Words would tell where the blanks are: a double click takes all, and a
// word move goes to the end.
TEST_F(HiddenTypingTest, WordsAreNotToldApart)
{
	Show("two words");
	Click(fWindow, InWindow(fText, BPoint(4, 8)), 1);
	Click(fWindow, InWindow(fText, BPoint(4, 8)), 2);
	int32 start = -1, end = -1;
	Locked(fWindow, [&] {
		fText->GetSelection(&start, &end);
		return 0;
	});
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 9));
	Locked(fWindow, [&] {
		fText->Select(9, 9);
		return 0;
	});
	Key(fWindow, kLeft, B_COMMAND_KEY | B_CONTROL_KEY);
	Locked(fWindow, [&] {
		fText->GetSelection(&start, &end);
		return 0;
	});
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 0));
}

// Clicks and arrows land between hidden characters as between shown ones.
TEST_F(HiddenTypingTest, TheCaretMovesOverWholeCharacters)
{
	Show("a\xC3\xA9z");
	Locked(fWindow, [&] {
		fText->Select(0, 0);
		return 0;
	});
	const char kRight[] = { B_RIGHT_ARROW, 0 };
	Key(fWindow, kRight);
	Key(fWindow, kRight);
	BPoint afterTwo = Locked(fWindow, [&] {
		int32 start = 0;
		fText->GetSelection(&start, nullptr);
		EXPECT_EQ(start, 3);
		return fText->PointAt(3);
	});
	Type(fWindow, "-");
	EXPECT_EQ(Text(), "a\xC3\xA9-z");
	Click(fWindow, InWindow(fText, BPoint(afterTwo.x + 1, afterTwo.y + 4)));
	int32 caret = Locked(fWindow, [&] {
		int32 start = 0;
		fText->GetSelection(&start, nullptr);
		return start;
	});
	EXPECT_EQ(caret, 3);
}

} // namespace
