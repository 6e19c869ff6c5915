// Drawing through a headless window: invalidation coalescing, only the
// dirty part drawn and presented, hidden views, view colours, pixel edges.
#include <interface/Painter.h>
#include <interface/Region.h>

#include "WindowTestViews.h"

namespace {

constexpr rgb_color kRed = { 255, 0, 0, 255 };
constexpr rgb_color kBlue = { 0, 0, 255, 255 };
constexpr rgb_color kGreen = { 0, 255, 0, 255 };

// Each test starts with the window shown and its first drawing done. Draws happen on the window's
// thread, so fView and its recorded draws are touched only under the window's lock, and Flush
// comes before a result is read.
class WindowDrawTest : public HeadlessWindowTest {
protected:
	// A 200 x 100 window holding one drawing view at 10, 10 .. 109, 59.
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		fWindow = MakeWindow<BWindow>(BRect(50, 50, 249, 149), "draw", B_TITLED_WINDOW, 0);
		fView = new LogView(BRect(10, 10, 109, 59), "view", &fLog);
		fWindow->AddChild(fView);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	// Forgets the draws and presents so far. Call it after a Flush, or drawing still pending is
	// counted as the test's own. It takes the lock itself and clears only fView's list, not that
	// of other views.
	void ResetCounts()
	{
		fWindow->Lock();
		fView->fDraws.clear();
		fWindow->Unlock();
		fBackend->ClearPresents(Surface(fWindow));
	}

	// Returns a copy made under the lock, so a test can examine it after the window is free to
	// draw again.
	std::vector<BRect> Draws()
	{
		fWindow->Lock();
		std::vector<BRect> draws = fView->fDraws;
		fWindow->Unlock();
		return draws;
	}

	BWindow* fWindow = nullptr;
	LogView* fView = nullptr;
};

TEST_F(WindowDrawTest, FirstShowDrawsAndPresentsTheWholeWindow)
{
	std::vector<BRect> draws = Draws();
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0], BRect(0, 0, 99, 49));
	std::vector<BRect> presented = fBackend->Presented(Surface(fWindow));
	// The first present may come in several pieces, so they are joined before asking whether they
	// cover the 200 x 100 window.
	BRegion covered;
	for (const BRect& rect : presented)
		covered.Include(rect);
	EXPECT_TRUE(covered.Contains(BRect(0, 0, 199, 99)));
}

TEST_F(WindowDrawTest, TwoInvalidationsInOneTurnDrawOnce)
{
	ResetCounts();
	// Holding the lock over both calls keeps the window from drawing between them.
	fWindow->Lock();
	fView->Invalidate(BRect(0, 0, 9, 9));
	fView->Invalidate(BRect(20, 20, 29, 29));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	std::vector<BRect> draws = Draws();
	ASSERT_EQ(draws.size(), 1u);
	// Draw gets the box around both dirty squares, 0..29 on each axis, and not one call per
	// square.
	EXPECT_EQ(draws[0], BRect(0, 0, 29, 29));
	EXPECT_EQ(fBackend->CountPresents(Surface(fWindow)), 1);
}

TEST_F(WindowDrawTest, OnlyTheDirtyCellIsPresented)
{
	ResetCounts();
	fWindow->Lock();
	fView->Invalidate(BRect(5, 6, 7, 8));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	std::vector<BRect> draws = Draws();
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0], BRect(5, 6, 7, 8));
	// In window coordinates: the view sits at 10, 10.
	std::vector<BRect> presented = fBackend->Presented(Surface(fWindow));
	ASSERT_EQ(presented.size(), 1u);
	EXPECT_EQ(presented[0], BRect(15, 16, 17, 18));
}

// A caret's or a few characters' worth goes to the screen from the window's
// own thread; anything larger is the display thread's work.
TEST_F(WindowDrawTest, SmallPresentsLeaveFromTheWindowsThread)
{
	// The first two cases, 3 x 15 and 64 x 50 pixels, must go out directly, and the full 100 x 50
	// view must not. The exact limit between them is left open.
	struct Case {
		BRect dirty;
		bool direct;
	} cases[] = {
		{ BRect(5, 6, 7, 20), true },
		{ BRect(0, 0, 63, 49), true },
		{ BRect(0, 0, 99, 49), false },
	};
	for (const Case& c : cases) {
		ResetCounts();
		fWindow->Lock();
		fView->Invalidate(c.dirty);
		fWindow->Unlock();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		EXPECT_EQ(fBackend->CountPresents(Surface(fWindow)), 1);
		// Direct presents are part of the total, which is one in every case. Only the thread it
		// leaves from differs.
		EXPECT_EQ(fBackend->CountDirectPresents(Surface(fWindow)), c.direct ? 1 : 0)
		    << c.dirty.Width() + 1 << " x " << c.dirty.Height() + 1;
	}
}

TEST_F(WindowDrawTest, AViewOutsideTheDirtyRegionIsNotDrawn)
{
	fWindow->Lock();
	// Columns 150..189 lie clear of the first view's 10..109, so the two share no dirty pixel.
	LogView* other = new LogView(BRect(150, 10, 189, 49), "other", &fLog);
	fWindow->AddChild(other);
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	ResetCounts();
	fWindow->Lock();
	// ResetCounts cleared only fView's list, and adding this view has already drawn it once.
	other->fDraws.clear();
	other->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	fWindow->Lock();
	EXPECT_EQ(other->fDraws.size(), 1u);
	EXPECT_TRUE(fView->fDraws.empty());
	fWindow->Unlock();
}

TEST_F(WindowDrawTest, InvalidateIsClippedToTheView)
{
	ResetCounts();
	fWindow->Lock();
	// The request is cut to the bounds 0..99 x 0..49 and then moved by the view's corner, so the
	// present covers 10..109 x 10..59 and none of the window around it.
	fView->Invalidate(BRect(-50, -50, 500, 500));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	std::vector<BRect> presented = fBackend->Presented(Surface(fWindow));
	ASSERT_EQ(presented.size(), 1u);
	EXPECT_EQ(presented[0], BRect(10, 10, 109, 59));
}

TEST_F(WindowDrawTest, HiddenViewsAndTheirChildrenAreNotDrawn)
{
	fWindow->Lock();
	LogView* child = new LogView(BRect(0, 0, 9, 9), "child", &fLog);
	fView->AddChild(child);
	// The child is added and its parent hidden under one lock, so the window gets no turn to draw
	// the child in between.
	fView->Hide();
	child->fDraws.clear();
	fView->fDraws.clear();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	fWindow->Lock();
	// Asks for drawing explicitly, because a hidden view must stay undrawn even when it is
	// invalidated.
	child->Invalidate();
	fView->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	fWindow->Lock();
	EXPECT_TRUE(fView->fDraws.empty());
	EXPECT_TRUE(child->fDraws.empty());
	// Hide was never called on the child; it counts as hidden through its parent.
	EXPECT_TRUE(child->IsHidden());
	fView->Show();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	fWindow->Lock();
	// Show alone must make the view and its child dirty, as nothing here invalidates them.
	EXPECT_EQ(fView->fDraws.size(), 1u);
	EXPECT_EQ(child->fDraws.size(), 1u);
	fWindow->Unlock();
}

TEST_F(WindowDrawTest, HidingNests)
{
	fWindow->Lock();
	fView->Hide();
	fView->Hide();
	// Two Hides need two Shows, so the view is still hidden after this one.
	fView->Show();
	EXPECT_TRUE(fView->IsHidden());
	fView->Show();
	EXPECT_FALSE(fView->IsHidden());
	// A Show too many does not make the next Hide void.
	fView->Show();
	// If the extra Show drove a count to -1, this Hide would only bring it back to 0 and the view
	// would stay visible.
	fView->Hide();
	EXPECT_TRUE(fView->IsHidden());
	fWindow->Unlock();
}

TEST_F(WindowDrawTest, HidingAViewUncoversWhatIsBehind)
{
	fWindow->Lock();
	// The first child is fView, so its parent is the view behind it that fills the window. Its
	// colour shows wherever fView does not paint.
	fWindow->ChildAt(0)->Parent()->SetViewColor(kBlue);
	fView->fFill = true;
	fView->fFillColor = kRed;
	fView->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(headless::Pixel(fWindow, 50, 30), PixelFromColor(kRed));

	fWindow->Lock();
	// Hiding must by itself make the area dirty; no Invalidate follows.
	fView->Hide();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(headless::Pixel(fWindow, 50, 30), PixelFromColor(kBlue));
}

// The inclusive-rectangle rule through the whole path: a view at 10, 10
// filling its bounds 0..99 x 0..49 covers window pixels 10..109 x 10..59.
TEST_F(WindowDrawTest, AViewCoversItsFrameInclusively)
{
	fWindow->Lock();
	fView->Parent()->SetViewColor(kBlue);
	fView->SetViewColor(kGreen);
	// Invalidates only the green view. The blue pixels expected around it have to come from
	// SetViewColor repainting the parent.
	fView->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	// The four corners of the view come first, then pixels one step outside its edges. An edge
	// that is off by one changes the colour of at least one of them.
	struct Case {
		int32 x;
		int32 y;
		rgb_color expected;
	} cases[] = {
		{ 10, 10, kGreen },
		{ 109, 10, kGreen },
		{ 10, 59, kGreen },
		{ 109, 59, kGreen },
		{ 9, 10, kBlue },
		{ 110, 10, kBlue },
		{ 10, 9, kBlue },
		{ 10, 60, kBlue },
		{ 109, 60, kBlue },
		{ 110, 59, kBlue },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(headless::Pixel(fWindow, c.x, c.y), PixelFromColor(c.expected))
		    << "pixel " << c.x << "," << c.y;
	}
}

TEST_F(WindowDrawTest, TransparentViewColourLeavesTheParentsPixels)
{
	fWindow->Lock();
	fView->Parent()->SetViewColor(kBlue);
	// With this colour the view does not clear its background, so the blue its parent painted
	// there must remain.
	fView->SetViewColor(B_TRANSPARENT_COLOR);
	fView->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(headless::Pixel(fWindow, 50, 30), PixelFromColor(kBlue));
}

TEST_F(WindowDrawTest, DrawIsClippedToTheUpdateRegion)
{
	fWindow->Lock();
	fView->SetViewColor(B_TRANSPARENT_COLOR);
	fView->fFill = true;
	fView->fFillColor = kGreen;
	fView->Invalidate();
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	fWindow->Lock();
	fView->fFillColor = kRed;
	// Draw fills the whole bounds with red again, but only 0..4 is dirty. In window pixels that is
	// 10..14, so column 15 and row 15 keep the green of the first pass.
	fView->Invalidate(BRect(0, 0, 4, 4));
	fWindow->Unlock();
	ASSERT_EQ(headless::Flush(fWindow), B_OK);

	// The view filled its whole bounds, but only the dirty corner changed.
	EXPECT_EQ(headless::Pixel(fWindow, 14, 14), PixelFromColor(kRed));
	EXPECT_EQ(headless::Pixel(fWindow, 15, 14), PixelFromColor(kGreen));
	EXPECT_EQ(headless::Pixel(fWindow, 14, 15), PixelFromColor(kGreen));
}

TEST_F(WindowDrawTest, ScreenshotOfTheWindowIsWritten)
{
	std::string path = std::string(ZEM_BINARY_DIR) + "/screenshots/window-draw-test.png";
	EXPECT_EQ(headless::SavePNG(fWindow, path), B_OK);
	FILE* file = fopen(path.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	unsigned char magic[4] = {};
	EXPECT_EQ(fread(magic, 1, 4, file), 4u);
	fclose(file);
	// A PNG signature has the letters PNG from its second byte on. The buffer starts zeroed, so a
	// short read cannot pass by chance.
	EXPECT_EQ(magic[1], 'P');
}

// A child with a colour of its own covers its part: the view below it
// neither fills nor draws there, and the pixels are what they would be.
// A child without a colour leaves the view below to paint through it.
TEST_F(WindowDrawTest, AViewDoesNotPaintUnderAChildWithAColour)
{
	for (bool coloured : { true, false }) {
		SCOPED_TRACE(coloured ? "coloured child" : "transparent child");
		fWindow->Lock();
		fView->SetViewColor(kBlue);
		// The child has the same size as fView's bounds, so no part of fView is left uncovered.
		auto* child = new LogView(BRect(0, 0, 99, 49), "child", &fLog, B_WILL_DRAW);
		child->SetViewColor(coloured ? kGreen : B_TRANSPARENT_COLOR);
		fView->AddChild(child);
		fWindow->Unlock();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		// Adding the child has caused drawing of its own, which is done by now and must not be
		// counted.
		ResetCounts();
		fWindow->Lock();
		child->Invalidate();
		fWindow->Unlock();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		// Only the child was invalidated. With a colour it hides fView completely, so fView is not
		// drawn; without one, fView must paint beneath it and draws once.
		EXPECT_EQ(Draws().size(), coloured ? 0u : 1u);
		EXPECT_EQ(headless::Pixel(fWindow, 50, 30), PixelFromColor(coloured ? kGreen : kBlue));
		fWindow->Lock();
		// The child has to leave the tree before it is deleted. The Flush that follows finishes
		// repainting the uncovered area before the next round begins.
		child->RemoveSelf();
		delete child;
		fWindow->Unlock();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}
}

} // namespace
