// The text field as the user meets it: clicks, keys, the clipboard and the
// messages the control sends, scripted into a window on the in-memory screen.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <app/Clipboard.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Two codes for what the control is told to send and one it does not know; the logs count messages
// by them.
constexpr uint32 kMsgModified = FourCC("tMOD");
constexpr uint32 kMsgInvoked = FourCC("tINV");
constexpr uint32 kMsgCustom = FourCC("tCUS");

// A parent that keeps the messages its children hand up.
class ParentView : public BView {
public:
	explicit ParentView(BRect frame)
	    : BView(frame, "parent", B_FOLLOW_ALL, B_WILL_DRAW)
	{ }
	// The base class is not called, so a message that gets this far ends here and shows in this
	// log, not in the window's.
	void MessageReceived(BMessage* message) override { log.Add(message); }
	MessageLog log;
};

// Gives each test a shown window with a parent view, a text control in it and the control's text
// view. The window handles its events apart from the test, so the helpers touch the views through
// Locked, and tests flush the window before they read what an injected event did.
class TextControlTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow();
		fParent = new ParentView(fWindow->Bounds());
		fWindow->AddChild(fParent);
		// Nothing here is deleted by hand: the messages are handed to the control, the control to
		// its parent and the parent to the window, which TearDown quits.
		fControl = new BTextControl(
		    BRect(10, 10, 260, 26), "field", "Name", "", new BMessage(kMsgInvoked));
		fControl->SetModificationMessage(new BMessage(kMsgModified));
		fParent->AddChild(fControl);
		fControl->SetDivider(40);
		// Borrowed from the control; valid as long as the control is.
		fText = fControl->TextView();
		fWindow->Show();
		// Waits until the window has dealt with being shown, so a test starts from a field that is
		// laid out and drawn.
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	// Sets the limit anew on each call, so one from an earlier call does not linger, and gives the
	// text view the focus, without which typed keys would not reach it. The lambda returns 0
	// because Locked hands back its result.
	void SetText(const char* text, int32 maxBytes = -1)
	{
		Locked(fWindow, [&] {
			fText->SetMaxBytes(maxBytes);
			fControl->SetText(text);
			fText->MakeFocus(true);
			return 0;
		});
	}

	std::string Text()
	{
		// The copy is made under the lock, since the pointer from the text view may not outlive
		// the next edit.
		return Locked(fWindow, [&] { return std::string(fText->Text()); });
	}

	std::pair<int32, int32> Selection()
	{
		return Locked(fWindow, [&] {
			int32 start = 0, end = 0;
			fText->GetSelection(&start, &end);
			return std::make_pair(start, end);
		});
	}

	void Select(int32 start, int32 end)
	{
		Locked(fWindow, [&] {
			fText->Select(start, end);
			return 0;
		});
	}

	// The window point of the caret position before byte offset.
	BPoint PointAt(int32 offset)
	{
		// Half the line height is added so that a click lands in the middle of the line and not on
		// its upper edge.
		BPoint local = Locked(fWindow, [&] {
			float height = 0;
			BPoint point = fText->PointAt(offset, &height);
			return BPoint(point.x, point.y + height / 2);
		});
		return InWindow(fText, local);
	}

	void SetClipboard(const std::string& text) { SetClipboardText(text); }
	std::string Clipboard() { return ClipboardText(); }

	TestReaper fReaper { 30, "a text control test" };
	TestWindow* fWindow = nullptr;
	ParentView* fParent = nullptr;
	BTextControl* fControl = nullptr;
	BTextView* fText = nullptr;
};

// One key press and its effect. The key is given as the bytes it produces, so a letter of several
// bytes and an arrow key fit the same column; the expected selection is in bytes.
struct KeyCase {
	const char* name;
	const char* text;
	int32 selStart, selEnd;
	int32 maxBytes;
	const char* bytes;
	uint32 modifiers;
	const char* expected;
	int32 expectedStart, expectedEnd;
};

std::ostream&
operator<<(std::ostream& out, const KeyCase& c)
{
	return out << c.name;
}

// The fixture already derives from testing::Test, so the parameters come in through
// WithParamInterface; TestWithParam would add a second Test base.
class TextControlKeys : public TextControlTest, public testing::WithParamInterface<KeyCase> { };

TEST_P(TextControlKeys, EditAsTyped)
{
	const KeyCase& c = GetParam();
	SetText(c.text, c.maxBytes);
	// Must follow SetText, as the offsets belong to the new text.
	Select(c.selStart, c.selEnd);
	Key(fWindow, c.bytes, c.modifiers);
	EXPECT_EQ(Text(), c.expected);
	EXPECT_EQ(Selection(), std::make_pair(c.expectedStart, c.expectedEnd));
}

// The key code followed by a zero byte, so that these can stand where the table takes a string.
const char kLeft[] = { B_LEFT_ARROW, 0 };
const char kRight[] = { B_RIGHT_ARROW, 0 };
const char kHome[] = { B_HOME, 0 };
const char kEnd[] = { B_END, 0 };
const char kBackspace[] = { B_BACKSPACE, 0 };
const char kDelete[] = { B_DELETE, 0 };

// A Ctrl shortcut carries B_COMMAND_KEY together with B_CONTROL_KEY. With a limit of 4 and "abc"
// in the field one byte is free, so a two-byte letter is refused whole and the caret stays at 3.
// Backspace behind the euro sign goes from 4 to 1, over its three bytes. End with 0..2 selected
// drops the selection and goes to 5.
INSTANTIATE_TEST_SUITE_P(Table, TextControlKeys,
    testing::Values(KeyCase { "TypeAtCaret", "held", 2, 2, -1, "X", 0, "heXld", 3, 3 },
        KeyCase { "TypeReplacesSelection", "hello world", 0, 5, -1, "J", 0, "J world", 1, 1 },
        KeyCase { "TypeUtf8", "ab", 1, 1, -1, "\xC3\xA9", 0,
            "a\xC3\xA9"
            "b",
            3, 3 },
        KeyCase { "FullFieldRefusesByte", "abc", 3, 3, 3, "d", 0, "abc", 3, 3 },
        KeyCase { "TwoByteCharNeedsTwoBytes", "abc", 3, 3, 4, "\xC3\xA9", 0, "abc", 3, 3 },
        KeyCase { "BackspaceDeletesSelection", "abcdef", 1, 4, -1, kBackspace, 0, "aef", 1, 1 },
        KeyCase { "BackspaceWholeCharacter", "a\xE2\x82\xAC", 4, 4, -1, kBackspace, 0, "a", 1, 1 },
        KeyCase { "DeleteForward", "abc", 0, 0, -1, kDelete, 0, "bc", 0, 0 },
        KeyCase { "ShiftRightSelects", "abc", 1, 1, -1, kRight, B_SHIFT_KEY, "abc", 1, 2 },
        KeyCase {
            "ShiftLeftOverTwoBytes", "a\xC3\xA9", 3, 3, -1, kLeft, B_SHIFT_KEY, "a\xC3\xA9", 1, 3 },
        KeyCase { "ShiftHomeSelectsToStart", "hello", 3, 3, -1, kHome, B_SHIFT_KEY, "hello", 0, 3 },
        KeyCase { "ShiftEndSelectsToEnd", "hello", 1, 1, -1, kEnd, B_SHIFT_KEY, "hello", 1, 5 },
        KeyCase { "HomeMovesCaret", "hello", 3, 3, -1, kHome, 0, "hello", 0, 0 },
        KeyCase { "EndMovesCaret", "hello", 0, 2, -1, kEnd, 0, "hello", 5, 5 },
        KeyCase { "CtrlLeftJumpsWord", "one two", 7, 7, -1, kLeft, B_COMMAND_KEY | B_CONTROL_KEY,
            "one two", 4, 4 },
        KeyCase { "SelectAllByCtrlA", "hello", 2, 2, -1, "a", B_COMMAND_KEY | B_CONTROL_KEY,
            "hello", 0, 5 },
        // Alt with a letter is for the menus, also where no menu bar is.
        KeyCase { "AltLetterTypesNothing", "ab", 2, 2, -1, "f", B_OPTION_KEY, "ab", 2, 2 }),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(TextControlTest, ClickPastTheEndPutsTheCaretAtTheEnd)
{
	SetText("short");
	// Moves the caret away first, so the test cannot pass just because it already stood at the
	// end.
	Select(0, 0);
	BPoint end = PointAt(5);
	Click(fWindow, BPoint(end.x + 60, end.y));
	EXPECT_EQ(Selection(), std::make_pair(5, 5));
}

TEST_F(TextControlTest, ClickPlacesTheCaretAtTheNearestBoundary)
{
	SetText("abcdef");
	BPoint between = PointAt(3);
	// One pixel to the right of the boundary is still nearer to 3 than to 4.
	Click(fWindow, BPoint(between.x + 1, between.y));
	EXPECT_EQ(Selection(), std::make_pair(3, 3));
}

TEST_F(TextControlTest, DoubleClickSelectsTheWord)
{
	SetText("hello big world");
	// Offset 7 is inside "big", which covers 6..9, so the click is clear of the blanks on both
	// sides.
	BPoint inBig = PointAt(7);
	// The last argument is the click count: a double click arrives as a first press with 1 and a
	// second with 2.
	Click(fWindow, inBig, 1);
	Click(fWindow, inBig, 2);
	EXPECT_EQ(Selection(), std::make_pair(6, 9));
}

TEST_F(TextControlTest, DragSelectsFromThePressToThePointer)
{
	SetText("abcdefgh");
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	// The events are injected one by one because the pointer has to move while the button is down.
	backend->InjectMouseDown(surface, PointAt(2));
	backend->InjectMouseMoved(surface, PointAt(6));
	backend->InjectMouseUp(surface, PointAt(6));
	// The window handles injected events on its own thread; without the flush the selection might
	// be read too early.
	headless::Flush(fWindow);
	EXPECT_EQ(Selection(), std::make_pair(2, 6));
}

// The X desktop's second clipboard: a mouse selection becomes the primary
// selection, and a middle click pastes it where it lands.
TEST_F(TextControlTest, MouseSelectionIsThePrimarySelectionAndAMiddleClickPastesIt)
{
	SetText("abcdefgh");
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	backend->InjectMouseDown(surface, PointAt(2));
	backend->InjectMouseMoved(surface, PointAt(5));
	backend->InjectMouseUp(surface, PointAt(5));
	headless::Flush(fWindow);
	std::string primary;
	// Dragging from 2 to 5 covers "cde", which must be in the primary selection without a copy
	// command.
	ASSERT_EQ(DisplayServer::Default()->GetPrimarySelectionText(&primary), B_OK);
	EXPECT_EQ(primary, "cde");

	// Puts in a text the field does not contain, so what the middle click adds can only have come
	// from here.
	DisplayServer::Default()->SetPrimarySelectionText("XY");
	// Offset 8 is the end of the text, so the paste is appended there.
	backend->InjectMouseDown(surface, PointAt(8), B_TERTIARY_MOUSE_BUTTON);
	backend->InjectMouseUp(surface, PointAt(8));
	headless::Flush(fWindow);
	EXPECT_EQ(Text(), "abcdefghXY");
	// The paste is an edit by the user.
	EXPECT_EQ(fWindow->log.Count(kMsgModified, 1), 1);
}

// One key press from a bare caret in "hello world" and the primary selection after it.
struct PrimaryCase {
	const char* name;
	int32 caret;
	const char* bytes;
	uint32 modifiers;
	// What the primary selection holds afterwards; it starts as "before".
	const char* expected;
};

// Selecting by keys is selecting too: it also sets the primary selection,
// and merely moving the caret leaves it alone.
TEST_F(TextControlTest, KeyboardSelectionIsThePrimarySelection)
{
	// The word move from 11 goes back to 6 and selects "world". In the last two rows no text gets
	// selected, and an empty selection must not overwrite "before".
	const PrimaryCase cases[] = {
		{ "ShiftRight", 1, kRight, B_SHIFT_KEY, "e" },
		{ "ShiftEnd", 2, kEnd, B_SHIFT_KEY, "llo world" },
		{ "CtrlShiftLeft", 11, kLeft, B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY, "world" },
		{ "CtrlA", 3, "a", B_COMMAND_KEY | B_CONTROL_KEY, "hello world" },
		{ "RightAlone", 1, kRight, 0, "before" },
		{ "ShiftHomeAtTheStart", 0, kHome, B_SHIFT_KEY, "before" },
	};
	for (const PrimaryCase& c : cases) {
		SCOPED_TRACE(c.name);
		SetText("hello world");
		Select(c.caret, c.caret);
		// Set after SetText and Select, so that nothing these two do can pass for the effect of
		// the key.
		DisplayServer::Default()->SetPrimarySelectionText("before");
		Key(fWindow, c.bytes, c.modifiers);
		std::string primary;
		ASSERT_EQ(DisplayServer::Default()->GetPrimarySelectionText(&primary), B_OK);
		EXPECT_EQ(primary, c.expected);
	}
	// Select All sent as a message, as a menu item does.
	SetText("by message");
	DisplayServer::Default()->SetPrimarySelectionText("before");
	BMessage selectAll(B_SELECT_ALL);
	// Addressed to the text view itself, so no shortcut handling takes part.
	fWindow->PostMessage(&selectAll, fText);
	headless::Flush(fWindow);
	std::string primary;
	ASSERT_EQ(DisplayServer::Default()->GetPrimarySelectionText(&primary), B_OK);
	EXPECT_EQ(primary, "by message");
}

TEST_F(TextControlTest, ModificationOnUserEditsButNotOnSetText)
{
	SetText("start");
	// Changes the text while the field is focused, to show that it is the call and not the missing
	// focus that keeps the control silent.
	Locked(fWindow, [&] {
		fControl->SetText("programmatic");
		return 0;
	});
	// A message sent by mistake could still be on its way; the flush lets it arrive before the
	// count is expected to be 0.
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->log.Count(kMsgModified), 0);
	Type(fWindow, "x");
	EXPECT_EQ(fWindow->log.Count(kMsgModified, 1), 1);
	Key(fWindow, kBackspace);
	EXPECT_EQ(fWindow->log.Count(kMsgModified, 2), 2);
	// A key that changes nothing reports nothing.
	Key(fWindow, kLeft);
	EXPECT_EQ(fWindow->log.Count(kMsgModified), 2);
	EXPECT_EQ(fWindow->log.Count(kMsgInvoked), 0);
	const char enter[] = { B_ENTER, 0 };
	Key(fWindow, enter);
	EXPECT_EQ(fWindow->log.Count(kMsgInvoked, 1), 1);
	// The backspace took out the typed "x", and Enter must send the message without adding a line
	// break to the text.
	EXPECT_EQ(Text(), "programmatic");
}

TEST_F(TextControlTest, PasteLongerThanTheRoomTakesWholeCharacters)
{
	// Leaves 6 - 2 = 4 bytes of room: one euro sign of three bytes fits, and the fourth byte stays
	// unused. However much was cut, the paste reports a single modification.
	SetText("ab", 6);
	SetClipboard("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
	Key(fWindow, "v", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Text(), "ab\xE2\x82\xAC");
	EXPECT_EQ(fWindow->log.Count(kMsgModified, 1), 1);
}

TEST_F(TextControlTest, CutCopyAndPasteByKeysAndMessages)
{
	SetText("one two");
	Select(0, 3);
	Key(fWindow, "c", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Clipboard(), "one");
	Select(4, 7);
	Key(fWindow, "x", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Clipboard(), "two");
	EXPECT_EQ(Text(), "one ");
	BMessage paste(B_PASTE);
	// After the cut the caret stands at 4, behind "one ", so the pasted "two" restores the text.
	// The message goes to the text view as a menu item would send it.
	fWindow->PostMessage(&paste, fText);
	headless::Flush(fWindow);
	EXPECT_EQ(Text(), "one two");
	BMessage selectAll(B_SELECT_ALL);
	fWindow->PostMessage(&selectAll, fText);
	headless::Flush(fWindow);
	EXPECT_EQ(Selection(), std::make_pair(0, 7));
}

TEST_F(TextControlTest, PastedLineBreaksBecomeBlanks)
{
	SetText("");
	// A carriage return with its line feed counts as one break and gives one blank, and a tab
	// becomes a blank as well.
	SetClipboard("a\r\nb\nc\td");
	Key(fWindow, "v", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Text(), "a b c d");
}

TEST_F(TextControlTest, ReadOnlyFieldStillCopies)
{
	SetText("fixed");
	Locked(fWindow, [&] {
		fText->MakeEditable(false);
		return 0;
	});
	// A text unlike the field's makes both failures show: a paste would change the field, and a
	// cut would change the clipboard.
	SetClipboard("other");
	Select(0, 5);
	Type(fWindow, "z");
	Key(fWindow, "x", B_COMMAND_KEY | B_CONTROL_KEY);
	Key(fWindow, "v", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Text(), "fixed");
	EXPECT_EQ(Clipboard(), "other");
	// Copying reads without changing, so it must work here, on the selection that the refused keys
	// left in place.
	Key(fWindow, "c", B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(Clipboard(), "fixed");
	EXPECT_EQ(fWindow->log.Count(kMsgModified), 0);
}

TEST_F(TextControlTest, UnknownMessagesTravelToTheParents)
{
	SetText("x");
	BMessage custom(kMsgCustom);
	// Neither the text view nor the control knows this code, so it must be handed up until the
	// parent view logs it.
	fWindow->PostMessage(&custom, fText);
	EXPECT_EQ(fParent->log.Count(kMsgCustom, 1), 1);
}

TEST_F(TextControlTest, InsertAndDeleteReportButSetTextDoesNot)
{
	SetText("a");
	Locked(fWindow, [&] {
		// The caret moves behind each inserted piece, from 1 to 2 and then 3, which is why "b"
		// follows the comma. Each Insert reports once, hence two messages.
		fText->Select(1, 1);
		fText->Insert(",");
		fText->Insert("b");
		return 0;
	});
	EXPECT_EQ(Text(), "a,b");
	EXPECT_EQ(Selection(), std::make_pair(3, 3));
	EXPECT_EQ(fWindow->log.Count(kMsgModified, 2), 2);
}

TEST_F(TextControlTest, InputMethodTextShowsAtTheCaretUntilCommitted)
{
	SetText("ab");
	Select(1, 1);
	// Text still being composed is shown but not yet part of the content, so Text() must stay "ab"
	// while InlineInput() returns it.
	headless::Start()->InjectTextEditing(headless::Surface(fWindow), "\xE3\x81\x8B", 0, 3);
	headless::Flush(fWindow);
	EXPECT_EQ(Locked(fWindow, [&] { return fText->InlineInput(); }), "\xE3\x81\x8B");
	EXPECT_EQ(Text(), "ab");
	// The empty string ends the composition; the committed text then arrives as ordinary typing.
	headless::Start()->InjectTextEditing(headless::Surface(fWindow), "", 0, 0);
	Type(fWindow, "\xE3\x81\x8B");
	// The literal is split because "b" is a hex digit and would otherwise be read as part of the
	// escape before it.
	EXPECT_EQ(Text(),
	    "a\xE3\x81\x8B"
	    "b");
	EXPECT_EQ(Locked(fWindow, [&] { return fText->InlineInput(); }), "");
}

TEST_F(TextControlTest, LongTextScrollsToKeepTheCaretVisible)
{
	SetText("");
	// Far wider than the field, so the end of the text is visible only if the view has scrolled.
	std::string longText(120, 'w');
	Type(fWindow, longText);
	float scroll = Locked(fWindow, [&] { return fText->ScrollOffset(); });
	EXPECT_GT(scroll, 0);
	Key(fWindow, kHome);
	EXPECT_EQ(Locked(fWindow, [&] { return fText->ScrollOffset(); }), 0);
}

TEST_F(TextControlTest, CaretBlinksOnlyWhileFocused)
{
	SetText("abc");
	// SetText gave the view the focus, which must turn on the flag that asks the window for
	// pulses. Losing the focus must clear it again.
	EXPECT_NE(Locked(fWindow, [&] { return fText->Flags() & B_PULSE_NEEDED; }), 0u);
	Locked(fWindow, [&] {
		fText->MakeFocus(false);
		return 0;
	});
	EXPECT_EQ(Locked(fWindow, [&] { return fText->Flags() & B_PULSE_NEEDED; }), 0u);
}

// An idle window blinks twice a second: each blink repaints and presents
// the caret alone, not the whole field.
TEST_F(TextControlTest, ABlinkRepaintsOnlyTheCaret)
{
	SetText("abc");
	headless::Flush(fWindow);
	int32 surface = headless::Surface(fWindow);
	// Drops what drawing the text presented, so that the list holds the blinks alone.
	headless::Start()->ClearPresents(surface);
	for (int blink = 0; blink < 2; blink++) {
		Locked(fWindow, [&] {
			// Called directly so that the test does not depend on the clock. The flush after each
			// call presents the two blinks one at a time.
			fText->Pulse();
			return 0;
		});
		headless::Flush(fWindow);
	}
	std::vector<BRect> presented = headless::Start()->Presented(surface);
	// With an empty list the loop below would check nothing and the test would pass.
	ASSERT_FALSE(presented.empty());
	float lineHeight = Locked(fWindow, [&] {
		float height = 0;
		fText->PointAt(0, &height);
		return height;
	});
	for (const BRect& rect : presented) {
		// A BRect's width is right minus left, so 2 stands for three columns of pixels at most.
		EXPECT_LE(rect.Width(), 2) << rect.left << "," << rect.top << " " << rect.Width();
		EXPECT_LE(rect.Height(), lineHeight) << rect.Height();
	}
}

// Between two blinks only the caret's pixels change, whatever the text
// around it (none, Latin, joined Arabic letters), and the next blink puts
// back exactly what the first took. Both go out from the window's thread.
TEST_F(TextControlTest, ABlinkChangesOnlyTheCaretsPixels)
{
	// The empty text has no glyphs under the caret, the Latin rows put it behind the text and
	// between two letters, and the Arabic one puts it inside joined strokes.
	struct Case {
		const char* text;
		int32 caret;
	} cases[] = {
		{ "", 0 },
		{ "Jane Doe", 8 },
		{ "Jane Doe", 3 },
		// Four joined letters, the caret between the second and third.
		{ "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 4 },
	};
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string("text \"") + c.text + "\", caret " + std::to_string(c.caret));
		SetText(c.text);
		Select(c.caret, c.caret);
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		// Allows one column on either side of the caret's own: with x at 52.6 it spans 51 to 53.
		// The point climbs from view to view through the parents until it is in window
		// coordinates.
		BRect caret = Locked(fWindow, [&] {
			float height = 0;
			BPoint top = fText->PointAt(c.caret, &height);
			for (BView* view = fText; view != nullptr; view = view->Parent())
				top = view->ConvertToParent(top);
			return BRect(std::floor(top.x) - 1, top.y, std::floor(top.x) + 1, top.y + height - 1);
		});
		int32 width = 0, height = 0;
		// Taken after the flush, so this is the settled picture that both blinks are compared
		// with.
		std::vector<uint32> shown = backend->Pixels(surface, &width, &height);
		int32 direct = backend->CountDirectPresents(surface);

		Locked(fWindow, [&] {
			fText->Pulse();
			return 0;
		});
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		std::vector<uint32> blinked = backend->Pixels(surface, &width, &height);
		int32 changed = 0;
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				// Pixels lie row after row; the row is widened to size_t before it is multiplied.
				if (blinked[size_t(y) * width + x] == shown[size_t(y) * width + x])
					continue;
				changed++;
				EXPECT_TRUE(caret.Contains(BPoint(x, y)))
				    << "pixel " << x << "," << y << " changed outside the caret " << caret.left
				    << "," << caret.top << " .. " << caret.right << "," << caret.bottom;
			}
		}
		// Without a changed pixel the loop above has compared nothing, so a caret that does not
		// blink must fail here.
		EXPECT_GT(changed, 0) << "the caret did not blink";

		Locked(fWindow, [&] {
			fText->Pulse();
			return 0;
		});
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		// Compared as one truth value, so that a failure does not print two whole screens of
		// numbers.
		EXPECT_TRUE(backend->Pixels(surface, &width, &height) == shown)
		    << "the second blink did not restore the field";
		// One direct present for each of the two pulses. The count is taken from before the first,
		// as the rows share one surface.
		EXPECT_EQ(backend->CountDirectPresents(surface), direct + 2);
	}
}

TEST_F(TextControlTest, Screenshot)
{
	// Saves a picture with "Doe" selected; beyond that nothing is compared.
	SetText("Jane Doe");
	Select(5, 8);
	SaveScreenshot(fWindow, "text-control");
}

} // namespace
