// Resizing modes: where a child goes when its parent grows, and the
// frame hooks that follow.
#include "WindowTestViews.h"

namespace {

struct ModeCase {
	const char* name;
	uint32 mode;
	BRect expected;
};

// A child at 10, 20 .. 29, 39 in a 100 x 100 parent that grows by 40 x 20.
TEST(ViewResizeTest, ChildrenFollowTheirResizingMode)
{
	// The growth is 40 across and 20 down. Following the right edge shifts the child by all of it,
	// left 10 to 50; following both sides keeps the left and moves the right, 29 to 69; centring
	// shifts by half, 10 to 30 across and 20 to 30 down.
	const ModeCase cases[] = {
		{ "none", B_FOLLOW_NONE, BRect(10, 20, 29, 39) },
		{ "left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 20, 29, 39) },
		{ "right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 20, 69, 39) },
		{ "bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 40, 29, 59) },
		{ "left right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 20, 69, 39) },
		{ "top bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 20, 29, 59) },
		{ "all", B_FOLLOW_ALL, BRect(10, 20, 69, 59) },
		{ "h centre", B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(30, 20, 49, 39) },
		{ "v centre", B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(10, 30, 29, 49) },
		{ "right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(50, 40, 69, 59) },
	};
	for (const ModeCase& c : cases) {
		BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
		// Allocated with new because a parent view deletes its attached children.
		BView* child = new BView(BRect(10, 20, 29, 39), "child", c.mode, 0);
		parent.AddChild(child);
		parent.ResizeBy(40, 20);
		EXPECT_EQ(child->Frame(), c.expected) << c.name;
		// Undoing the growth must give back the exact first frame, so an error that builds up over
		// resizes would show.
		parent.ResizeBy(-40, -20);
		EXPECT_EQ(child->Frame(), BRect(10, 20, 29, 39)) << c.name << " shrunk back";
	}
}

TEST(ViewResizeTest, GrandchildrenFollowTheirParentsNewSize)
{
	BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 99, 99), "child", B_FOLLOW_ALL, 0);
	BView* grandchild
	    = new BView(BRect(80, 80, 89, 89), "grandchild", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
	child->AddChild(grandchild);
	parent.AddChild(child);
	parent.ResizeTo(149, 119);
	EXPECT_EQ(child->Frame(), BRect(0, 0, 149, 119));
	// The child grows by 50 and 20, and the grandchild, tied to its right and bottom, shifts by
	// the same: left 80 to 130, top 80 to 100.
	EXPECT_EQ(grandchild->Frame(), BRect(130, 100, 139, 109));
}

TEST(ViewResizeTest, FrameResizedNeedsFrameEvents)
{
	EventLog log;
	BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	LogView* listening = new LogView(
	    BRect(0, 0, 9, 9), "listening", &log, B_FRAME_EVENTS, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	LogView* deaf
	    = new LogView(BRect(0, 0, 9, 9), "deaf", &log, 0, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	parent.AddChild(listening);
	parent.AddChild(deaf);
	parent.ResizeBy(10, 0);
	// Both views widen from 9 to 19, but only the one with B_FRAME_EVENTS may log it.
	EXPECT_EQ(log, EventLog { "listening resized 19,9" });
}

TEST(ViewResizeTest, ResizeToPreferredUsesGetPreferredSize)
{
	class Preferring : public BView {
	public:
		Preferring()
		    : BView(BRect(5, 5, 9, 9), "p", B_FOLLOW_NONE, 0)
		{ }
		void GetPreferredSize(float* width, float* height) override
		{
			*width = 249;
			*height = 51;
		}
	} view;
	view.ResizeToPreferred();
	// Preferred sizes are distances between edges, not pixel counts: 5 + 249 = 254 and 5 + 51 =
	// 56.
	EXPECT_EQ(view.Frame(), BRect(5, 5, 254, 56));
}

class WindowResizeTest : public HeadlessWindowTest { };

TEST_F(WindowResizeTest, TheDisplayResizingTheWindowResizesItsViews)
{
	LogWindow* window = MakeWindow<LogWindow>(BRect(0, 0, 99, 99), &fLog);
	LogView* all = new LogView(
	    BRect(0, 0, 99, 99), "all", &fLog, B_WILL_DRAW | B_FRAME_EVENTS, B_FOLLOW_ALL);
	window->AddChild(all);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	// Showing the window has its own events and presents. They are flushed and then cleared, so
	// that what is checked below comes from the injected resize.
	ClearLog(window);
	fBackend->ClearPresents(Surface(window));

	fBackend->InjectResize(Surface(window), 149, 79);
	ASSERT_EQ(headless::Flush(window), B_OK);
	// The order is part of the expectation: the view's hook is logged before the window's.
	EXPECT_EQ(Log(window), (EventLog { "all resized 149,79", "window resized 149,79" }));
	// A window runs in its own thread, so its frames are read under its lock.
	window->Lock();
	EXPECT_EQ(window->Frame(), BRect(0, 0, 149, 79));
	EXPECT_EQ(all->Frame(), BRect(0, 0, 149, 79));
	window->Unlock();
	// The new buffer was presented whole.
	std::vector<BRect> presented = fBackend->Presented(Surface(window));
	ASSERT_FALSE(presented.empty());
	EXPECT_EQ(presented.back(), BRect(0, 0, 149, 79));
}

TEST_F(WindowResizeTest, ResizeToRespectsSizeLimits)
{
	BWindow* window = MakeWindow<BWindow>(BRect(0, 0, 99, 99), "limits", B_TITLED_WINDOW, 0);
	window->SetSizeLimits(50, 200, 60, 300);
	// The limits are given as minimum and maximum width, then minimum and maximum height. Width 10
	// is raised to 50 and height 1000 cut to 300, already before the window is shown.
	window->ResizeTo(10, 1000);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 50, 300));
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_EQ(fBackend->SurfaceFrame(Surface(window)), BRect(0, 0, 50, 300));
}

} // namespace
