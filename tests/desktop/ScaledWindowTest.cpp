// A window on a screen with twice the pixel density: its surface and buffer
// are twice as large while its frame, its views and the mouse stay in its
// own pixels.
#include <interface/Painter.h>
#include <server/DisplayServer.h>

#include "kit/interface/WindowTestViews.h"

namespace {

constexpr rgb_color kRed = { 220, 20, 20, 255 };

class ScaledWindowTest : public HeadlessWindowTest {
protected:
	// A 100 x 50 window at 50, 40 holding view: window 10,10 .. 29,19.
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		ASSERT_NE(fBackend, nullptr);
		DisplayServer::Default()->SetScale(2);
		fWindow = MakeWindow<LogWindow>(BRect(50, 40, 149, 89), &fLog);
		fView = new LogView(BRect(10, 10, 29, 19), "view", &fLog, B_WILL_DRAW | B_NAVIGABLE);
		fView->fFill = true;
		fView->fFillColor = kRed;
		fWindow->AddChild(fView);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		ClearLog(fWindow);
	}

	void TearDown() override
	{
		HeadlessWindowTest::TearDown();
		DisplayServer::Default()->SetScale(0);
	}

	LogWindow* fWindow = nullptr;
	LogView* fView = nullptr;
};

TEST_F(ScaledWindowTest, TheSurfaceIsTheFrameTimesTheScale)
{
	int32 surface = Surface(fWindow);
	EXPECT_EQ(fWindow->Scale(), 2);
	EXPECT_EQ(fWindow->Frame(), BRect(50, 40, 149, 89));
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 99, 49));
	EXPECT_EQ(fBackend->SurfaceFrame(surface), BRect(100, 80, 299, 179));
	int32 width = 0;
	int32 height = 0;
	fBackend->Pixels(surface, &width, &height);
	EXPECT_EQ(width, 200);
	EXPECT_EQ(height, 100);
}

TEST_F(ScaledWindowTest, AViewCoversItsBlocksAndNothingNextToThem)
{
	int32 surface = Surface(fWindow);
	const uint32 red = PixelFromColor(kRed);
	struct Probe {
		int32 x, y;
		bool red;
	};
	const Probe probes[] = {
		{ 20, 20, true },
		{ 59, 39, true },
		{ 20, 39, true },
		{ 59, 20, true },
		{ 19, 20, false },
		{ 60, 20, false },
		{ 20, 19, false },
		{ 20, 40, false },
	};
	for (const Probe& probe : probes) {
		EXPECT_EQ(fBackend->PixelAt(surface, probe.x, probe.y) == red, probe.red)
		    << "screen pixel " << probe.x << "," << probe.y;
	}
}

TEST_F(ScaledWindowTest, MousePointsAreDividedBackIntoWindowPixels)
{
	int32 surface = Surface(fWindow);
	struct Click {
		BPoint screen;
		// What the view hears of the press; empty when it misses the view.
		std::string expected;
	};
	const Click clicks[] = {
		{ BPoint(20, 20), "view down 0,0" },
		{ BPoint(21, 21), "view down 0,0" },
		{ BPoint(41, 23), "view down 10,1" },
		{ BPoint(59, 39), "view down 19,9" },
		// Window pixels 9,10 and 30,19 lie just outside the view.
		{ BPoint(19, 21), "" },
		{ BPoint(60, 38), "" },
	};
	for (const Click& click : clicks) {
		fBackend->InjectMouseDown(surface, click.screen);
		fBackend->InjectMouseUp(surface, click.screen);
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		std::string pressed;
		for (const std::string& line : Log(fWindow)) {
			if (line.find(" down ") != std::string::npos)
				pressed = line;
		}
		EXPECT_EQ(pressed, click.expected) << "at screen " << PointText(click.screen);
		ClearLog(fWindow);
	}
}

TEST_F(ScaledWindowTest, GetMouseAnswersInViewCoordinates)
{
	fBackend->InjectMouseMoved(Surface(fWindow), BPoint(45, 31));
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	BPoint where;
	uint32 buttons = 1;
	fView->GetMouse(&where, &buttons, false);
	fWindow->Unlock();
	EXPECT_EQ(where, BPoint(12, 5));
	EXPECT_EQ(buttons, 0u);
}

TEST_F(ScaledWindowTest, OnlyTheDirtyBlocksArePresented)
{
	int32 surface = Surface(fWindow);
	fBackend->ClearPresents(surface);
	ASSERT_TRUE(fWindow->Lock());
	fView->Invalidate(BRect(0, 0, 4, 4));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->Presented(surface), std::vector<BRect> { BRect(20, 20, 29, 29) });
}

TEST_F(ScaledWindowTest, ResizingFollowsTheScreenInBothDirections)
{
	int32 surface = Surface(fWindow);
	struct Resize {
		float screenWidth, screenHeight;
		BRect bounds;
	};
	// A size that is no multiple of the scale still gets a buffer that
	// covers the whole surface.
	const Resize resizes[] = {
		{ 299, 199, BRect(0, 0, 149, 99) },
		{ 300, 120, BRect(0, 0, 150, 60) },
	};
	for (const Resize& resize : resizes) {
		fBackend->InjectResize(surface, resize.screenWidth, resize.screenHeight);
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		ASSERT_TRUE(fWindow->Lock());
		BRect bounds = fWindow->Bounds();
		fWindow->Unlock();
		EXPECT_EQ(bounds, resize.bounds) << "screen size " << resize.screenWidth;
	}
	ASSERT_TRUE(fWindow->Lock());
	fWindow->ResizeTo(79, 39);
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->SurfaceFrame(surface), BRect(100, 80, 259, 159));
}

// The user may leave the window at an odd screen position; the program
// resizing it afterwards must not move it by a pixel.
TEST_F(ScaledWindowTest, AnOddScreenPositionSurvivesAResize)
{
	int32 surface = Surface(fWindow);
	fBackend->InjectMove(surface, BPoint(101, 83));
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(50, 41));
	fWindow->ResizeTo(59, 29);
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->SurfaceFrame(surface), BRect(101, 83, 220, 142));
	// A move by the program goes where it says.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->MoveTo(60, 50);
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->SurfaceFrame(surface), BRect(120, 100, 239, 159));
}

TEST_F(ScaledWindowTest, TheScreenFrameIsInWindowPixels)
{
	EXPECT_EQ(DisplayServer::Default()->ScreenFrame(), BRect(0, 0, 639, 511));
}

// Each surface keeps the factor it was made with, so a test can set the
// factor back and forth without confusing the windows already shown.
TEST_F(ScaledWindowTest, WindowsOfTwoScalesEachGetTheirOwnPoints)
{
	DisplayServer::Default()->SetScale(1);
	EventLog plainLog;
	LogWindow* plain = MakeWindow<LogWindow>(BRect(300, 40, 399, 89), &plainLog);
	plain->AddChild(new LogView(plain->Bounds(), "plain", &plainLog));
	plain->Show();
	ASSERT_EQ(headless::Flush(plain), B_OK);
	EXPECT_EQ(plain->Scale(), 1);
	EXPECT_EQ(fBackend->SurfaceFrame(Surface(plain)), BRect(300, 40, 399, 89));

	fBackend->InjectMouseDown(Surface(plain), BPoint(30, 30));
	fBackend->InjectMouseDown(Surface(fWindow), BPoint(30, 30));
	ASSERT_EQ(headless::Flush(plain), B_OK);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	ASSERT_TRUE(plain->Lock());
	EventLog seenPlain = plainLog;
	plain->Unlock();
	EventLog seenScaled = Log(fWindow);
	EXPECT_NE(std::find(seenPlain.begin(), seenPlain.end(), "plain down 30,30"), seenPlain.end());
	EXPECT_NE(std::find(seenScaled.begin(), seenScaled.end(), "view down 5,5"), seenScaled.end());
	headless::Quit(plain);
	fWindows.pop_back();
}

TEST_F(ScaledWindowTest, TheTextInputRectangleReachesTheScreenScaled)
{
	ASSERT_TRUE(fWindow->Lock());
	fWindow->SetTextInputRect(fView, BRect(3, 2, 3, 13));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(fBackend->TextInputRect(Surface(fWindow)), BRect(26, 24, 27, 47));
}

} // namespace
