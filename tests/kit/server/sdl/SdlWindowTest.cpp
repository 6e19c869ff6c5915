// The real screen under a private Xvfb: a window opened through SDL gets a
// click sent by the X server (xdotool) at the right point.
#include "DisplayServer.h"
#include "View.h"
#include "Window.h"
#include "common/Headless.h"
#include "common/Xvfb.h"
#include "kit/server/sdl/SdlTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace
{

constexpr const char* kTitle = "zem sdl click test";

class ClickView : public BView
{
public:
	ClickView(BRect frame)
	    : BView(frame, "click", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE)
	{
		SetViewColor(200, 30, 30);
	}
	void MouseDown(BPoint where) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fClicks.push_back(where);
		fCondition.notify_all();
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTyped.append(bytes, size_t(numBytes));
		fCondition.notify_all();
	}
	bool WaitForClick(BPoint* where)
	{
		std::unique_lock<std::mutex> lock(fLock);
		if (!fCondition.wait_for(
		        lock, std::chrono::seconds(10), [this] { return !fClicks.empty(); }))
			return false;
		*where = fClicks[0];
		return true;
	}
	std::string WaitForText(size_t length)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait_for(
		    lock, std::chrono::seconds(10), [&] { return fTyped.size() >= length; });
		return fTyped;
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BPoint> fClicks;
	std::string fTyped;
};

class SdlWindowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		fWindow = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		fView = new ClickView(fWindow->Bounds());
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
	ClickView* fView = nullptr;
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

} // namespace
