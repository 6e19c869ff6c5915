// Alerts: Go waits in the calling thread and returns the button pressed,
// by click or by key, also when the caller is a window holding its lock.
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <interface/Alert.h>
#include <interface/PushButton.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Runs alerts on the headless backend and checks which button index Go returns. Go blocks its
// caller, so the alert is opened in another thread, which publishes the pointer through an atomic
// before it waits. The test thread waits for that pointer and for a visible surface, then injects
// a click or a key and reads the answer once Go has returned. An answer of -2 means that Go has
// not returned yet.
constexpr uint32 kMsgAsk = FourCC("tASK");

// Waits until the alert is on the screen.
bool
WaitShown(BAlert* alert)
{
	HeadlessBackend* backend = headless::Start();
	return WaitUntil([&] {
		int32 surface = headless::Surface(alert);
		// The surface may still be 0 while the alert is being opened, so it is tested before the
		// backend is asked about it.
		return surface != 0 && backend->IsVisible(surface);
	});
}

// Gives the centre of a button relative to the top left of the alert, as the injected mouse events
// need it. For a centre at (340, 212) on the screen and an alert at (250, 150) the result is (90,
// 62).
BPoint
ButtonCentre(BAlert* alert, int32 index)
{
	return Locked(alert, [&] {
		PushButton* button = alert->ButtonAt(index);
		BRect frame = button->Bounds();
		return button->ConvertToScreen(
		           BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2))
		    - alert->Frame().LeftTop();
	});
}

struct AnswerCase {
	const char* name;
	int32 buttons;
	// What the user does: click a button (its index) or press a key.
	int32 click;
	// Used only when click is negative; cases that click leave it at 0.
	char key;
	int32 expected;
};

// Lets gtest print the name of a case in its messages and not the raw bytes of the struct.
std::ostream&
operator<<(std::ostream& out, const AnswerCase& c)
{
	return out << c.name;
}

class AlertAnswers : public testing::TestWithParam<AnswerCase> { };

TEST_P(AlertAnswers, GoReturnsThePressedIndex)
{
	const AnswerCase& c = GetParam();
	ASSERT_NE(headless::Start(), nullptr);
	TestReaper reaper(30, "an alert test");
	std::atomic<BAlert*> shown { nullptr };
	std::atomic<int32> answer { -2 };
	std::thread asker([&] {
		const char* labels[3] = { "Cancel", "Don't Save", "Save" };
		BAlert* alert = new BAlert("", "Do you want to save changes to the 'Jane' Person file?",
		    labels[0], c.buttons > 1 ? labels[1] : nullptr, c.buttons > 2 ? labels[2] : nullptr);
		// Must come before Go. Stored afterwards, the pointer would appear only once the alert had
		// been answered, and the test waits for it in order to answer.
		shown = alert;
		answer = alert->Go();
	});
	ASSERT_TRUE(WaitUntil([&] { return shown.load() != nullptr; }));
	BAlert* alert = shown;
	ASSERT_TRUE(WaitShown(alert));
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(alert);
	// Index 0 is a real button, so only a negative click selects the key.
	if (c.click >= 0) {
		BPoint where = ButtonCentre(alert, c.click);
		backend->InjectMouseMoved(surface, where);
		backend->InjectMouseDown(surface, where);
		backend->InjectMouseUp(surface, where);
	} else {
		backend->InjectKey(surface, std::string(1, c.key));
	}
	// The answer is written after Go returns, so the thread has to end before it is compared.
	asker.join();
	EXPECT_EQ(answer.load(), c.expected);
}

// Enter stands for the last button, so 3 buttons give index 2 and a single one gives 0. Escape
// stands for index 0, shown here with two buttons.
INSTANTIATE_TEST_SUITE_P(Table, AlertAnswers,
    testing::Values(AnswerCase { "ClickLeftmost", 3, 0, 0, 0 },
        AnswerCase { "ClickMiddle", 3, 1, 0, 1 }, AnswerCase { "ClickRightmost", 3, 2, 0, 2 },
        AnswerCase { "EnterIsTheRightmost", 3, -1, B_ENTER, 2 },
        AnswerCase { "EscapeIsTheLeftmost", 2, -1, B_ESCAPE, 0 },
        AnswerCase { "EnterWithOneButton", 1, -1, B_ENTER, 0 }),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(Alert, EscapeDoesNothingWithASingleButton)
{
	ASSERT_NE(headless::Start(), nullptr);
	TestReaper reaper(30, "an alert test");
	std::atomic<BAlert*> shown { nullptr };
	std::atomic<int32> answer { -2 };
	std::thread asker([&] {
		BAlert* alert = new BAlert("", "Could not create x.", "Sorry");
		shown = alert;
		answer = alert->Go();
	});
	ASSERT_TRUE(WaitUntil([&] { return shown.load() != nullptr; }));
	BAlert* alert = shown;
	ASSERT_TRUE(WaitShown(alert));
	int32 surface = headless::Surface(alert);
	headless::Start()->InjectKey(surface, std::string(1, B_ESCAPE));
	// Without waiting for the alert, the check below could pass simply because the key had not
	// been handled yet.
	headless::Flush(alert);
	EXPECT_EQ(answer.load(), -2);
	// Has to happen before Enter, which closes the question.
	SaveScreenshot(alert, "alert");
	headless::Start()->InjectKey(surface, std::string(1, B_ENTER));
	asker.join();
	EXPECT_EQ(answer.load(), 0);
}

// A window that asks from its own thread, holding its own lock.
class AskingWindow : public TestWindow {
public:
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgAsk) {
			// Other messages still go to the base class, so the window behaves as usual apart from
			// this one.
			TestWindow::MessageReceived(message);
			return;
		}
		BAlert* alert = new BAlert("", "Replace it?", "Cancel", "Replace");
		shown = alert;
		// Blocks the window's own thread inside its message handler until a button is chosen.
		answer = alert->Go();
	}

	std::atomic<BAlert*> shown { nullptr };
	std::atomic<int32> answer { -2 };
};

TEST(Alert, GoFromAWindowThreadDoesNotDeadlock)
{
	ASSERT_NE(headless::Start(), nullptr);
	TestReaper reaper(30, "an alert from a window");
	AskingWindow* window = new AskingWindow();
	window->Show();
	window->PostMessage(kMsgAsk);
	ASSERT_TRUE(WaitUntil([&] { return window->shown.load() != nullptr; }));
	BAlert* alert = window->shown;
	ASSERT_TRUE(WaitShown(alert));
	headless::Start()->InjectKey(headless::Surface(alert), std::string(1, B_ENTER));
	// No thread is joined here. The window can respond only after its handler has returned, so by
	// then answer is set.
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_EQ(window->answer.load(), 1);
	headless::Quit(window);
}

TEST(Alert, LongTextWrapsAndGrowsTheAlert)
{
	ASSERT_NE(headless::Start(), nullptr);
	std::string text;
	// Makes 200 characters of text with spaces, which gives the alert places to break the line.
	for (int i = 0; i < 40; i++)
		text += "word ";
	BAlert* shortAlert = new BAlert("", "Short.", "OK");
	BAlert* longAlert = new BAlert("", text.c_str(), "OK");
	EXPECT_GT(longAlert->Frame().Height(), shortAlert->Frame().Height());
	// The width stays the same for both, so longer text must be taken up by height alone.
	EXPECT_EQ(longAlert->Frame().Width(), shortAlert->Frame().Width());
	// Go was not called on these alerts, so no button press ends them and the test has to do it.
	shortAlert->Quit();
	longAlert->Quit();
}

} // namespace
