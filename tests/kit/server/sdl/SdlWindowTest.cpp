// The real screen under a private Xvfb: a window opened through SDL gets a
// click sent by the X server (xdotool) at the right point.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include <interface/Window.h>
#include <server/DisplayServer.h>

#include "common/Headless.h"
#include "common/Xvfb.h"
#include "kit/server/sdl/SdlTestSupport.h"

namespace {

constexpr const char* kTitle = "zem sdl click test";

class SdlWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		fWindow = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		fView = new sdl_test::RecordingView(fWindow->Bounds());
		fWindow->AddChild(fView);
		fWindowId = sdl_test::ShowAndFindXWindow(fWindow, kTitle);
		ASSERT_FALSE(fWindowId.empty()) << "the SDL window never appeared on " << fXvfb.Display();
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			headless::Quit(fWindow);
		// SDL lets go of the X server before the server goes.
		DisplayServer::Default()->Disconnect();
	}

	TestReaper fReaper { 90, "an SDL window test" };
	XvfbServer fXvfb;
	BWindow* fWindow = nullptr;
	sdl_test::RecordingView* fView = nullptr;
	std::string fWindowId;
};

TEST_F(SdlWindowTest, ARealClickReachesMouseDownAtThePoint)
{
	std::string command = "xdotool mousemove --window " + fWindowId + " 37 23 click 1";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where)) << "no MouseDown within 10 s";
	EXPECT_EQ(where, BPoint(37, 23));
}

TEST_F(SdlWindowTest, TypedKeysReachTheFocusView)
{
	std::string click = "xdotool mousemove --window " + fWindowId + " 10 10 click 1";
	ASSERT_EQ(system(click.c_str()), 0);
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where));
	std::string type = "xdotool type --window " + fWindowId + " --delay 20 'ab'";
	ASSERT_EQ(system(type.c_str()), 0);
	EXPECT_EQ(fView->WaitForText(2), "ab");
}

// The screen opened again and again, each time with a window that closes at
// once: a wake-up SDL aimed at it as it went (answered BadWindow by the X
// server, and read only when the screen closes) must not end the program,
// the first time or after a reopening. Under load this ended it before.
TEST(SdlReopenTest, WindowsMayCloseWhileTheScreenIsWokenAfterReopening)
{
	TestReaper reaper(90, "reopening the SDL screen");
	for (int round = 0; round < 5; round++) {
		XvfbServer xvfb;
		if (xvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << xvfb.ErrorText();
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		BWindow* window = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		auto* view = new sdl_test::RecordingView(window->Bounds());
		window->AddChild(view);
		view->MakeFocus(true);
		ASSERT_FALSE(sdl_test::ShowAndFindXWindow(window, kTitle).empty());
		headless::Quit(window);
		DisplayServer::Default()->Disconnect();
	}
}

} // namespace
