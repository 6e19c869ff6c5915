// Mouse routing across nested views: transit codes, capture while a button
// is held, focus on click, views that asked for every pointer event.
#include "WindowTestViews.h"

namespace {

// One injected event and the complete log it must cause, in order. For kExit the point is not
// sent; it only appears in the failure text.
struct Step {
	enum Kind { kMove, kDown, kUp, kExit } kind;
	BPoint where;
	EventLog expected;
};

class WindowMouseTest : public HeadlessWindowTest {
protected:
	// outer: window 10,10 .. 109,89 holding inner: window 30,30 .. 69,69;
	// side: window 120,10 .. 189,89, navigable.
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		fWindow = MakeWindow<LogWindow>(BRect(0, 0, 199, 99), &fLog);
		fOuter = new LogView(BRect(10, 10, 109, 89), "outer", &fLog);
		// This frame is in outer's coordinates, so outer's corner at 10, 10 moves it to 30..69 in
		// the window.
		fInner = new LogView(BRect(20, 20, 59, 59), "inner", &fLog);
		fSide = new LogView(BRect(120, 10, 189, 89), "side", &fLog, B_WILL_DRAW | B_NAVIGABLE);
		fOuter->AddChild(fInner);
		fWindow->AddChild(fOuter);
		fWindow->AddChild(fSide);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		ClearLog(fWindow);
	}

	// Plays the steps in order and flushes after each one, so a failure names the event that
	// caused it. Only the log is cleared between steps; the view under the pointer, a held button
	// and the focus carry over.
	void Run(const std::vector<Step>& steps)
	{
		int32 surface = Surface(fWindow);
		for (size_t i = 0; i < steps.size(); i++) {
			const Step& step = steps[i];
			switch (step.kind) {
			case Step::kMove:
				fBackend->InjectMouseMoved(surface, step.where);
				break;
			case Step::kDown:
				fBackend->InjectMouseDown(surface, step.where);
				break;
			case Step::kUp:
				fBackend->InjectMouseUp(surface, step.where);
				break;
			case Step::kExit:
				fBackend->InjectMouseExited(surface);
				break;
			}
			ASSERT_EQ(headless::Flush(fWindow), B_OK);
			EXPECT_EQ(Log(fWindow), step.expected)
			    << "step " << i << " at " << PointText(step.where);
			ClearLog(fWindow);
		}
	}

	LogWindow* fWindow = nullptr;
	LogView* fOuter = nullptr;
	LogView* fInner = nullptr;
	LogView* fSide = nullptr;
};

TEST_F(WindowMouseTest, TransitCodesFollowTheDeepestViewUnderThePointer)
{
	// The codes change exactly at the inclusive edges: x = 69 is inner's last column, 69 - 30 =
	// 39, and x = 70 leaves it for outer. A view being left is told first, with the new position
	// in its own coordinates, which may lie beyond its bounds.
	Run({
	    { Step::kMove, BPoint(5, 5), {} },
	    { Step::kMove, BPoint(15, 15), { "outer moved 5,5 entered" } },
	    { Step::kMove, BPoint(16, 15), { "outer moved 6,5 inside" } },
	    { Step::kMove, BPoint(35, 35), { "outer moved 25,25 exited", "inner moved 5,5 entered" } },
	    { Step::kMove, BPoint(69, 69), { "inner moved 39,39 inside" } },
	    { Step::kMove, BPoint(70, 69),
	        { "inner moved 40,39 exited", "outer moved 60,59 entered" } },
	    { Step::kMove, BPoint(130, 20),
	        { "outer moved 120,10 exited", "side moved 10,10 entered" } },
	    { Step::kMove, BPoint(195, 20), { "side moved 75,10 exited" } },
	    { Step::kMove, BPoint(150, 50), { "side moved 30,40 entered" } },
	    { Step::kExit, BPoint(150, 50), { "side moved 30,40 exited" } },
	});
}

TEST_F(WindowMouseTest, TheClickedViewKeepsThePointerUntilRelease)
{
	// While the button is held, leaving inner is reported once as exited and further moves as
	// outside. Positions stay in inner's coordinates: -20 - 30 = -50.
	Run({
	    { Step::kDown, BPoint(35, 35), { "inner moved 5,5 entered", "inner down 5,5" } },
	    { Step::kMove, BPoint(36, 35), { "inner moved 6,5 inside" } },
	    // Over another view and outside the window: still the inner view.
	    { Step::kMove, BPoint(150, 50), { "inner moved 120,20 exited" } },
	    { Step::kMove, BPoint(-20, -20), { "inner moved -50,-50 outside" } },
	    { Step::kMove, BPoint(40, 40), { "inner moved 10,10 entered" } },
	    { Step::kMove, BPoint(300, 40), { "inner moved 270,10 exited" } },
	    { Step::kUp, BPoint(300, 40), { "inner up 270,10" } },
	    // Released: the pointer belongs to whatever lies under it again.
	    { Step::kMove, BPoint(150, 50), { "side moved 30,40 entered" } },
	});
}

TEST_F(WindowMouseTest, ReleaseOverAnotherViewEntersIt)
{
	// The release goes to the view that was clicked. After it, side hears that the pointer
	// entered, without waiting for another move.
	Run({
	    { Step::kDown, BPoint(15, 15), { "outer moved 5,5 entered", "outer down 5,5" } },
	    { Step::kMove, BPoint(150, 50), { "outer moved 140,40 exited" } },
	    { Step::kUp, BPoint(150, 50), { "outer up 140,40", "side moved 30,40 entered" } },
	});
}

TEST_F(WindowMouseTest, ClickFocusesOnlyNavigableViews)
{
	// The second click lands on inner, which is not navigable. Side therefore logs no unfocus and
	// keeps the focus, and the window's preferred handler is side too.
	Run({
	    { Step::kDown, BPoint(150, 50),
	        { "side moved 30,40 entered", "side focus", "side down 30,40" } },
	    { Step::kUp, BPoint(150, 50), { "side up 30,40" } },
	    { Step::kDown, BPoint(35, 35),
	        { "side moved -85,25 exited", "inner moved 5,5 entered", "inner down 5,5" } },
	    { Step::kUp, BPoint(35, 35), { "inner up 5,5" } },
	});
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), fSide);
	EXPECT_EQ(fWindow->PreferredHandler(), fSide);
	fWindow->Unlock();
}

TEST_F(WindowMouseTest, PointerEventMaskHearsMovesElsewhere)
{
	fWindow->Lock();
	// With this mask side hears moves that belong to other views. The code is outside and the
	// point is in its own coordinates: 15 - 120 = -105 and 15 - 10 = 5.
	fSide->SetEventMask(B_POINTER_EVENTS);
	fWindow->Unlock();
	Run({
	    { Step::kMove, BPoint(15, 15), { "outer moved 5,5 entered", "side moved -105,5 outside" } },
	});
}

// A view that takes itself out of the window when clicked.
class VanishingView : public BView {
public:
	VanishingView(BRect frame)
	    : BView(frame, "vanishing", B_FOLLOW_NONE, B_WILL_DRAW)
	{ }
	void MouseDown(BPoint) override
	{
		RemoveSelf();
		// The object is gone after this line, so neither this method nor the window code that
		// called it may use the view again.
		delete this;
	}
};

TEST_F(WindowMouseTest, AViewDeletedInItsMouseDownGetsNothingMore)
{
	fWindow->Lock();
	// Rows 90..99 lie below outer and side, which both end at 89, so the click can only hit this
	// view.
	fWindow->AddChild(new VanishingView(BRect(0, 90, 199, 99)));
	fWindow->Unlock();
	int32 surface = Surface(fWindow);
	// The three events are sent without a Flush between them, so the move and the release can
	// already be waiting when the view deletes itself.
	fBackend->InjectMouseDown(surface, BPoint(100, 95));
	fBackend->InjectMouseMoved(surface, BPoint(101, 95));
	fBackend->InjectMouseUp(surface, BPoint(101, 95));
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	fWindow->Lock();
	EXPECT_EQ(fWindow->FindView("vanishing"), nullptr);
	// Outer and side are left; only the vanishing view is gone.
	EXPECT_EQ(fWindow->CountChildren(), 2);
	fWindow->Unlock();
}

TEST_F(WindowMouseTest, GetMouseReportsThePointerInViewCoordinates)
{
	int32 surface = Surface(fWindow);
	fBackend->InjectMouseDown(surface, BPoint(40, 45));
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	fWindow->Lock();
	BPoint where;
	uint32 buttons = 0;
	// Inner's corner is at 30, 30 in the window, so 40, 45 becomes 10, 15. The button is still
	// held, which is why it is reported.
	fInner->GetMouse(&where, &buttons);
	fWindow->Unlock();
	EXPECT_EQ(where, BPoint(10, 15));
	EXPECT_EQ(buttons, uint32(B_PRIMARY_MOUSE_BUTTON));
	// Releases the button so the test does not end with the pointer still held by a view.
	fBackend->InjectMouseUp(surface, BPoint(40, 45));
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
}

} // namespace
