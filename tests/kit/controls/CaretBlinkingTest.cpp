// A caret blinks only as long as the desktop asks: not at all when it says
// so, and until a time without input has passed, after which the caret
// stays shown and the window has nothing left to wake for.
#include <gtest/gtest.h>

#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

class CaretBlinkingTest : public testing::Test {
protected:
	// A focused field in a window created while the desktop asks this.
	void Open(CaretBlinking blinking, bigtime_t pulseRate = kDefaultPulseRate)
	{
		HeadlessBackend* backend = headless::Start();
		ASSERT_NE(backend, nullptr);
		backend->SetBlinking(blinking);
		fWindow = new TestWindow();
		fWindow->SetPulseRate(pulseRate);
		auto* control = new BTextControl(BRect(10, 10, 260, 26), "field", "Name", "Ada", nullptr);
		fWindow->AddChild(control);
		fText = control->TextView();
		fText->MakeFocus(true);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			headless::Quit(fWindow);
		headless::Start()->SetBlinking(CaretBlinking { true, 0 });
	}

	bool Pulses()
	{
		return Locked(fWindow, [&] { return (fText->Flags() & B_PULSE_NEEDED) != 0; });
	}

	bool CaretShown()
	{
		return Locked(fWindow, [&] { return fText->IsCaretVisible(); });
	}

	void Pulse()
	{
		Locked(fWindow, [&] {
			fText->Pulse();
			return 0;
		});
	}

	TestWindow* fWindow = nullptr;
	BTextView* fText = nullptr;
};

TEST_F(CaretBlinkingTest, TheCaretStopsShownAfterTheDesktopsTimeWithoutInput)
{
	struct Case {
		const char* what;
		CaretBlinking blinking;
		// Blinks before the caret stops; -1 for one that never stops.
		int32 blinks;
	} cases[] = {
		{ "blinking off", { false, 10000000 }, 0 },
		// Half a second a blink: the third would come after 1.5 s.
		{ "stops after 1.2 s", { true, 1200000 }, 2 },
		{ "blinks for ever", { true, 0 }, -1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Open(c.blinking);
		int32 limit = c.blinks >= 0 ? c.blinks : 40;
		for (int32 blink = 0; blink < limit; blink++) {
			bool before = CaretShown();
			Pulse();
			EXPECT_NE(CaretShown(), before) << "blink " << blink << " did not blink";
		}
		if (c.blinks < 0) {
			EXPECT_TRUE(Pulses());
		} else {
			Pulse();
			EXPECT_TRUE(CaretShown());
			EXPECT_FALSE(Pulses()) << "the stopped caret still asks for pulses";
			Pulse();
			EXPECT_TRUE(CaretShown()) << "a stopped caret blinked again";
		}
		headless::Quit(fWindow);
		fWindow = nullptr;
	}
}

// Any key or click counts the time afresh, whether or not it changes the
// text, and blinking goes on.
TEST_F(CaretBlinkingTest, InputStartsTheBlinkingAgain)
{
	Open(CaretBlinking { true, 1200000 });
	const char home[] = { B_HOME, 0 };
	const char left[] = { B_LEFT_ARROW, 0 };
	Key(fWindow, home);
	for (int blink = 0; blink < 3; blink++)
		Pulse();
	ASSERT_FALSE(Pulses());
	// Left at the start of the text moves nothing.
	Key(fWindow, left);
	EXPECT_TRUE(Pulses());
	Pulse();
	Pulse();
	EXPECT_TRUE(Pulses()) << "the time was not counted afresh";
	Pulse();
	EXPECT_FALSE(Pulses());
	Click(fWindow, InWindow(fText, BPoint(2, 4)));
	EXPECT_TRUE(Pulses());
}

// With the window's own pulses: the blinking stops by itself and the
// window presents nothing more while nobody types.
TEST_F(CaretBlinkingTest, AnIdleWindowStopsPresentingOnceTheCaretStops)
{
	Open(CaretBlinking { true, 100000 }, 20000);
	ASSERT_TRUE(WaitUntil([&] { return !Pulses(); })) << "the caret never stopped blinking";
	EXPECT_TRUE(CaretShown());
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	int32 presents = backend->CountDirectPresents(surface);
	size_t queued = backend->Presented(surface).size();
	EXPECT_TRUE(StaysFalse(
	    [&] {
		    return backend->CountDirectPresents(surface) != presents
		        || backend->Presented(surface).size() != queued;
	    },
	    std::chrono::milliseconds(300)))
	    << "the window still presents after the caret stopped";
}

} // namespace
