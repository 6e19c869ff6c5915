// The field control: its memory of the saved text (Changed, Update,
// Revert), its byte limit, the divider that ignores the label, and the two
// messages it sends.
#include "person/TTextControl.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <support/OS.h>

#include "common/Headless.h"

namespace {

// Two different codes, so the window can count edits and presses of Enter separately.
constexpr uint32 kMsgEdited = FourCC("tEDT");
constexpr uint32 kMsgEntered = FourCC("tENT");

// A window holding one control, which reports to the window.
class HostWindow : public BWindow {
public:
	explicit HostWindow(const char* label, const char* text, int32 maxBytes = 256)
	    : BWindow(BRect(50, 50, 349, 99), "field", B_TITLED_WINDOW, 0)
	{
		fControl = new TTextControl(
		    BRect(10, 10, 260, 26), label, maxBytes, text, kMsgEdited, kMsgEntered);
		AddChild(fControl);
		// Injected keys go to the window's surface, so the control needs the focus to receive
		// them.
		fControl->MakeFocus(true);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMsgEdited)
			fEdited++;
		else if (message->what == kMsgEntered)
			fEntered++;
		else
			BWindow::MessageReceived(message);
	}

	TTextControl* fControl;
	// The window's thread counts and the test's thread reads, hence the atomics.
	std::atomic<int32> fEdited { 0 };
	std::atomic<int32> fEntered { 0 };
};

class TTextControlTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_NE(headless::Start(), nullptr); }

	// Only the latest window is remembered, and TearDown quits just that one. A test that opens
	// several must quit each before opening the next.
	HostWindow* Open(const char* label, const char* text, int32 maxBytes = 256)
	{
		fWindow = new HostWindow(label, text, maxBytes);
		fWindow->Show();
		headless::Flush(fWindow);
		return fWindow;
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			headless::Quit(fWindow);
	}

	void Type(const std::string& bytes)
	{
		headless::Start()->InjectKey(headless::Surface(fWindow), bytes);
		headless::Flush(fWindow);
	}

	// Runs f with the window locked and returns its result. f must return a value because it is
	// held in a variable until after the unlock, which is why some callers return 0.
	template <typename F> auto Locked(F f)
	{
		fWindow->Lock();
		auto result = f();
		fWindow->Unlock();
		return result;
	}

	HostWindow* fWindow = nullptr;
	TestReaper fReaper { 30, "a field control test" };
};

TEST_F(TTextControlTest, ChangedFollowsTheTextAgainstTheSavedText)
{
	// The first step types nothing and checks the starting state. Typing x and deleting it must
	// give unchanged again, so the state follows a comparison with the saved text and not whether
	// a key was pressed.
	struct Step {
		const char* keys;
		const char* text;
		bool changed;
	};
	const Step steps[] = {
		{ "", "", false },
		{ "x", "x", true },
		{ "\b", "", false },
		{ "ab", "ab", true },
	};
	Open(":", "");
	for (const Step& step : steps) {
		if (step.keys[0] != '\0')
			Type(step.keys);
		EXPECT_STREQ(Locked([&] { return fWindow->fControl->Text(); }), step.text) << step.keys;
		EXPECT_EQ(Locked([&] { return fWindow->fControl->Changed(); }), step.changed)
		    << "after typing '" << step.keys << "'";
	}
	// The last edit's message is posted while its key is handled, so it may
	// still be on its way.
	EXPECT_TRUE(WaitUntil([&] { return fWindow->fEdited.load() >= 3; }));
	// Nothing more is on its way once the window has handled its queue.
	headless::Flush(fWindow);
	// One message for x, one for the backspace and one for "ab", which is injected as a single key
	// event. Waiting for at least three and then flushing lets this check catch a fourth.
	EXPECT_EQ(fWindow->fEdited.load(), 3);
}

TEST_F(TTextControlTest, UpdateTakesTheTextAndRevertPutsItBack)
{
	Open(":", "Jane");
	// The key is added at the end of the text, which makes "Janet".
	Type("t");
	Locked([&] {
		TTextControl* control = fWindow->fControl;
		EXPECT_TRUE(control->Changed());
		control->Update();
		EXPECT_FALSE(control->Changed());
		EXPECT_STREQ(control->Original(), "Janet");
		// After Update the new text is the saved one, so reverting goes back to "Janet" and no
		// longer to "Jane".
		control->Revert();
		EXPECT_STREQ(control->Text(), "Janet");
		control->SetText("Other");
		EXPECT_TRUE(control->Changed());
		control->Revert();
		EXPECT_STREQ(control->Text(), "Janet");
		EXPECT_FALSE(control->Changed());
		return 0;
	});
}

TEST_F(TTextControlTest, RevertLeavesAnUnchangedFieldAlone)
{
	Open(":", "Friends,Work");
	int32 start = 0;
	int32 end = 0;
	Locked([&] {
		BTextView* textView = fWindow->fControl->TextView();
		// A revert that set the same text again could move the selection or send an edit message.
		// The test expects neither when nothing has changed.
		textView->Select(2, 5);
		fWindow->fControl->Revert();
		textView->GetSelection(&start, &end);
		return 0;
	});
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 5);
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->fEdited.load(), 0);
}

TEST_F(TTextControlTest, TheFieldTakesOneByteLessThanItsSize)
{
	Open(":", "", 256);
	Locked([&] {
		// With a size of 256, one byte is left for the closing NUL. 254 letters leave room for
		// exactly one more, so b is taken as byte 255 and c is refused.
		fWindow->fControl->SetText(std::string(254, 'a').c_str());
		return 0;
	});
	Type("b");
	Type("c");
	std::string text = Locked([&] { return std::string(fWindow->fControl->Text()); });
	EXPECT_EQ(text.size(), 255u);
	EXPECT_EQ(text.back(), 'b');
	EXPECT_EQ(Locked([&] { return fWindow->fControl->TextView()->MaxBytes(); }), 255);
}

TEST_F(TTextControlTest, TheDividerIgnoresTheLabel)
{
	const char* const labels[] = { ":", "", "Home Phone:" };
	for (const char* label : labels) {
		Open(label, "");
		float divider = Locked([&] { return fWindow->fControl->Divider(); });
		// The expected divider is the width of a colon plus 7, rounded down, whatever the label
		// is. It is measured with the control itself, so it follows the font in use.
		float expected
		    = Locked([&] { return std::floor(fWindow->fControl->StringWidth(":") + 7); });
		EXPECT_EQ(divider, expected) << "label '" << label << "'";
		headless::Quit(fWindow);
		// Cleared so that TearDown doesn't quit the last window a second time.
		fWindow = nullptr;
	}
}

TEST_F(TTextControlTest, EnterSendsTheInvocationMessage)
{
	Open(":", "x");
	// Enter sends its own message once and is not inserted into the text, so no edit is counted.
	Type(std::string(1, B_ENTER));
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->fEntered.load(), 1);
	EXPECT_EQ(fWindow->fEdited.load(), 0);
}

} // namespace
