// The primary selection and input-method composition on the in-memory
// screen: the selection is kept apart from the clipboard, composition text
// reaches the focus view, and the input method learns where the caret is.
#include <string>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <server/DisplayServer.h>

#include "kit/interface/WindowTestViews.h"

namespace {

// Records the composition messages it is handed.
class ComposingView : public BView {
public:
	// Both views take the focus and declare themselves aware of input methods, so the only thing
	// that sets them apart in a test is which one has the focus.
	ComposingView(BRect frame, const char* name)
	    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE | B_INPUT_METHOD_AWARE)
	{ }

	void MessageReceived(BMessage* message) override
	{
		// Other messages go on to BView, so the view still behaves as a normal one in its window.
		if (message->what != B_INPUT_METHOD_EVENT) {
			BView::MessageReceived(message);
			return;
		}
		std::string text;
		message->FindString("be:string", &text);
		int32 start = -1;
		int32 end = -1;
		// The two entries under one name are the start and the end of the selected part, both
		// counted in bytes of the text.
		message->FindInt32("be:selection", 0, &start);
		message->FindInt32("be:selection", 1, &end);
		fSeen.push_back(text + " " + std::to_string(start) + ".." + std::to_string(end));
	}

	// One line for each composition message, in order of arrival, such as "ab 1..2". The window's
	// thread appends to it, so tests read it through Seen().
	std::vector<std::string> fSeen;
};

class SelectionAndInputTest : public HeadlessWindowTest {
protected:
	// The window is left hidden and neither view is given the focus, because some tests depend on
	// what happens before showing or without a focus.
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		ASSERT_NE(fBackend, nullptr);
		fWindow = MakeWindow<BWindow>(BRect(20, 20, 219, 119), "input", B_TITLED_WINDOW, 0);
		fFirst = new ComposingView(BRect(10, 10, 99, 29), "first");
		fSecond = new ComposingView(BRect(10, 40, 99, 59), "second");
		fWindow->AddChild(fFirst);
		fWindow->AddChild(fSecond);
	}

	// Returns a copy made under the window's lock, since the window's thread may append at the
	// same time. Flush the window first, or injected events may not have arrived yet.
	std::vector<std::string> Seen(ComposingView* view)
	{
		fWindow->Lock();
		std::vector<std::string> seen = view->fSeen;
		fWindow->Unlock();
		return seen;
	}

	BWindow* fWindow = nullptr;
	ComposingView* fFirst = nullptr;
	ComposingView* fSecond = nullptr;
};

TEST_F(SelectionAndInputTest, ThePrimarySelectionIsKeptApartFromTheClipboard)
{
	DisplayServer* server = DisplayServer::Default();
	// The clipboard is filled before any selection is made, so a selection that landed in the same
	// place would overwrite it and fail the last check.
	ASSERT_EQ(server->SetClipboardText("copied"), B_OK);
	const char* selections[] = { "selected", "", "caf\xC3\xA9 \xE5\xB1\xB1\xE7\x94\xB0", "last" };
	for (const char* selection : selections) {
		server->SetPrimarySelectionText(selection);
		// Starting from a text that is none of the selections matters for the empty one: a call
		// that left the string alone would otherwise look right.
		std::string text = "unchanged";
		ASSERT_EQ(server->GetPrimarySelectionText(&text), B_OK);
		EXPECT_EQ(text, selection);
	}
	std::string clipboard;
	ASSERT_EQ(server->GetClipboardText(&clipboard), B_OK);
	EXPECT_EQ(clipboard, "copied");
}

TEST(PrimarySelectionTest, WithoutAScreenReadingIsAClearError)
{
	// This is a server of its own and not the default one, so the fixture's screen is not behind
	// it. Setting a selection has no result to check; only reading reports the error, and it must
	// leave the caller's string alone.
	DisplayServer server;
	server.SetPrimarySelectionText("nowhere");
	std::string text = "unchanged";
	EXPECT_EQ(server.GetPrimarySelectionText(&text), B_NO_DISPLAY);
	EXPECT_EQ(text, "unchanged");
}

TEST_F(SelectionAndInputTest, CompositionTextGoesToTheFocusViewOnly)
{
	fWindow->Show();
	ASSERT_TRUE(fWindow->Lock());
	fSecond->MakeFocus(true);
	fWindow->Unlock();
	int32 surface = Surface(fWindow);
	// Input methods count characters; the message counts bytes.
	struct Composition {
		const char* text;
		int32 start, length;
		const char* expected;
	};
	// The second step has two characters of three bytes each, so start 1 and length 1 become bytes
	// 3 to 6. In the third, two characters cover one byte and two bytes, hence 0 to 3. A length of
	// -1 selects nothing.
	const Composition steps[] = {
		{ "\xE3\x81\x8B", 1, 0, "\xE3\x81\x8B 3..3" },
		{ "\xE3\x81\x8B\xE3\x81\xAA", 1, 1, "\xE3\x81\x8B\xE3\x81\xAA 3..6" },
		{ "a\xC3\xA9z", 0, 2, "a\xC3\xA9z 0..3" },
		// Offsets past the text stop at its end.
		{ "ab", 1, 9, "ab 1..2" },
		{ "ab", 5, -1, "ab 2..2" },
		{ "", 0, 0, " 0..0" },
	};
	std::vector<std::string> expected;
	for (const Composition& step : steps) {
		fBackend->InjectTextEditing(surface, step.text, step.start, step.length);
		expected.push_back(step.expected);
	}
	// One flush follows all the steps, so the comparison also shows that no message was lost,
	// merged or reordered.
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(Seen(fSecond), expected);
	EXPECT_TRUE(Seen(fFirst).empty());
}

TEST_F(SelectionAndInputTest, CompositionWithoutAFocusViewIsDropped)
{
	fWindow->Show();
	// Showing the window gives neither view the focus, so this text has no receiver.
	fBackend->InjectTextEditing(Surface(fWindow), "x", 0, 1);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_TRUE(Seen(fFirst).empty());
	EXPECT_TRUE(Seen(fSecond).empty());
}

TEST_F(SelectionAndInputTest, TheCaretRectangleIsInWindowCoordinates)
{
	fWindow->Show();
	ASSERT_TRUE(fWindow->Lock());
	// The view starts at 10,40 in the window, so 5,1 becomes 15,41 and the bottom edge 14 becomes
	// 54.
	fWindow->SetTextInputRect(fSecond, BRect(5, 1, 5, 14));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->TextInputRect(Surface(fWindow)), BRect(15, 41, 15, 54));

	// A view of another window is no caret of this one.
	BView stray(BRect(0, 0, 9, 9), "stray", B_FOLLOW_NONE, 0);
	ASSERT_TRUE(fWindow->Lock());
	fWindow->SetTextInputRect(&stray, BRect(70, 70, 70, 80));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->TextInputRect(Surface(fWindow)), BRect(15, 41, 15, 54));
}

// A view focused before its window is shown has no surface to tell; the
// rectangle follows once the window is active.
TEST_F(SelectionAndInputTest, ACaretSetBeforeShowingArrivesOnActivation)
{
	fWindow->SetTextInputRect(fFirst, BRect(2, 2, 2, 15));
	fWindow->Show();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	int32 surface = Surface(fWindow);
	// The flush has already let the showing take effect, so an invalid rectangle here means that
	// showing alone sends nothing.
	EXPECT_FALSE(fBackend->TextInputRect(surface).IsValid());
	fBackend->InjectActivated(surface, true);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->TextInputRect(surface), BRect(12, 12, 12, 25));
}

} // namespace
