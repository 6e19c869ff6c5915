// The view tree: attaching and detaching, finding views, coordinates,
// drawing calls outside Draw, and pictures recorded and played back.
#include <interface/Painter.h>
#include <interface/Picture.h>
#include <interface/Shape.h>

#include "WindowTestViews.h"

namespace {

TEST(ViewTreeTest, AViewOutsideAWindowHasNoWindowAndDrawsNothing)
{
	BView view(BRect(0, 0, 9, 9), "alone", B_FOLLOW_NONE, B_WILL_DRAW);
	// Before any AddChild there is no window to reach, so every call below works on the view
	// object alone.
	EXPECT_EQ(view.Window(), nullptr);
	// None of these may crash or change more than the state.
	view.StrokeLine(BPoint(5, 5));
	view.FillRect(view.Bounds());
	view.DrawString("text");
	// The null bitmap, shape and picture must be accepted here as calls without effect.
	view.DrawBitmap(nullptr);
	view.StrokeShape(nullptr);
	view.DrawPicture(nullptr);
	view.Invalidate();
	view.BeginLineArray(2);
	view.AddLine(BPoint(0, 0), BPoint(1, 1), make_color(1, 2, 3));
	view.EndLineArray();
	// The one-argument StrokeLine moves the pen to its end point even with nothing to draw on.
	// DrawString and the line array must then leave the pen alone, so it is still at 5, 5.
	EXPECT_EQ(view.PenLocation(), BPoint(5, 5));
	// The current focus is something a window keeps, so without one the request leaves the view
	// unfocused.
	view.MakeFocus(true);
	EXPECT_FALSE(view.IsFocus());
}

TEST(ViewTreeTest, FindViewSearchesDepthFirst)
{
	// The children below come from new and are handed to the tree. A BView's destructor deletes
	// the views still attached to it, so root on the stack cleans up all three.
	BView root(BRect(0, 0, 99, 99), "root", B_FOLLOW_NONE, 0);
	BView* a = new BView(BRect(0, 0, 9, 9), "a", B_FOLLOW_NONE, 0);
	BView* b = new BView(BRect(0, 0, 9, 9), "b", B_FOLLOW_NONE, 0);
	BView* deep = new BView(BRect(0, 0, 9, 9), "deep", B_FOLLOW_NONE, 0);
	// "deep" joins "a" before "a" joins root. The search has to go down through a's own children,
	// since root never got "deep" directly.
	a->AddChild(deep);
	root.AddChild(a);
	root.AddChild(b);
	EXPECT_EQ(root.FindView("deep"), deep);
	// The search starts with the view it is called on, so a view finds itself by name.
	EXPECT_EQ(root.FindView("root"), &root);
	EXPECT_EQ(root.FindView("missing"), nullptr);
	// A null name matches nothing.
	EXPECT_EQ(root.FindView(nullptr), nullptr);
	EXPECT_EQ(a->NextSibling(), b);
	EXPECT_EQ(b->PreviousSibling(), a);
	EXPECT_EQ(b->NextSibling(), nullptr);
	// Two children have the indices 0 and 1. The index just past the end and a negative one both
	// give null.
	EXPECT_EQ(root.ChildAt(2), nullptr);
	EXPECT_EQ(root.ChildAt(-1), nullptr);
}

TEST(ViewTreeTest, AddingAViewTwiceIsRefused)
{
	BView first(BRect(0, 0, 9, 9), "first", B_FOLLOW_NONE, 0);
	BView second(BRect(0, 0, 9, 9), "second", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, 0);
	first.AddChild(child);
	// The child already has a parent, so this call must change nothing. If both lists held it,
	// both parents would delete it at the end of the test.
	second.AddChild(child);
	EXPECT_EQ(child->Parent(), &first);
	EXPECT_EQ(second.CountChildren(), 0);
	// Removing a view from a parent that does not hold it reports false and leaves it with its
	// real parent.
	EXPECT_FALSE(second.RemoveChild(child));
}

TEST(ViewTreeTest, CoordinatesConvertThroughParentsAndScrolling)
{
	BView root(BRect(0, 0, 99, 99), "root", B_FOLLOW_NONE, 0);
	// The frame is in the parent's coordinates and includes its last pixel: 10..59 is 50 pixels,
	// so the bounds run 0..49.
	BView* child = new BView(BRect(10, 20, 59, 69), "child", B_FOLLOW_NONE, 0);
	root.AddChild(child);
	EXPECT_EQ(child->ConvertToParent(BPoint(1, 2)), BPoint(11, 22));
	EXPECT_EQ(child->ConvertFromParent(BPoint(11, 22)), BPoint(1, 2));
	EXPECT_EQ(child->Bounds(), BRect(0, 0, 49, 49));
	// Scrolling moves the origin of the bounds and leaves the frame where it was. Converting to
	// the parent therefore subtracts the scroll before adding the frame's corner: 5 - 5 + 10 = 10
	// and 5 - 5 + 20 = 20.
	child->ScrollTo(5, 5);
	EXPECT_EQ(child->Bounds(), BRect(5, 5, 54, 54));
	EXPECT_EQ(child->ConvertToParent(BPoint(5, 5)), BPoint(10, 20));
	EXPECT_EQ(child->ConvertToParent(BRect(5, 5, 6, 6)), BRect(10, 20, 11, 21));
}

class ViewWindowTest : public HeadlessWindowTest { };

TEST_F(ViewWindowTest, AttachingCallsTheHooksTopDownAndAllAttachedBottomUp)
{
	BWindow* window = MakeWindow<BWindow>(BRect(0, 0, 99, 99), "tree", B_TITLED_WINDOW, 0);
	LogView* parent = new LogView(BRect(0, 0, 49, 49), "parent", &fLog);
	// The parent is in no window yet, so adding the child runs no hook. Adding the parent to the
	// window then runs the hooks for both views, and the exact log below would show an early call.
	parent->AddChild(new LogView(BRect(0, 0, 9, 9), "child", &fLog));
	window->AddChild(parent);
	EXPECT_EQ(fLog,
	    (EventLog {
	        "parent attached", "child attached", "child all attached", "parent all attached" }));
	EXPECT_EQ(parent->Window(), window);
	EXPECT_EQ(window->FindView("child")->Window(), window);
	EXPECT_EQ(window->FindView("child")->Looper(), window);

	fLog.clear();
	// RemoveChild detaches the whole subtree but does not delete it. The parent belongs to the
	// test again, which deletes it at the end together with the child still inside it.
	window->RemoveChild(parent);
	EXPECT_EQ(fLog, (EventLog { "parent detached", "child detached" }));
	EXPECT_EQ(parent->Window(), nullptr);
	EXPECT_EQ(window->FindView("child"), nullptr);
	delete parent;
}

TEST_F(ViewWindowTest, ScreenCoordinatesAddTheWindowFrame)
{
	BWindow* window = MakeWindow<BWindow>(BRect(100, 200, 199, 299), "screen", B_TITLED_WINDOW, 0);
	BView* view = new BView(BRect(10, 20, 29, 39), "view", B_FOLLOW_NONE, 0);
	window->AddChild(view);
	// The view's corner and the window's corner are both added: 1 + 10 + 100 = 111 and 1 + 20 +
	// 200 = 221.
	EXPECT_EQ(view->ConvertToScreen(BPoint(1, 1)), BPoint(111, 221));
	EXPECT_EQ(view->ConvertFromScreen(BPoint(111, 221)), BPoint(1, 1));
	EXPECT_EQ(window->FindView(BPoint(15, 25)), view);
	// The view's frame ends at x = 29, so x = 30 is the first column outside. A point over no
	// added view gives null.
	EXPECT_EQ(window->FindView(BPoint(30, 25)), nullptr);
}

// Records a red square and a line in AttachedToWindow (outside Draw) and
// plays the picture back in Draw at an offset.
class PictureView : public BView {
public:
	PictureView()
	    : BView(BRect(0, 0, 59, 59), "picture", B_FOLLOW_NONE, B_WILL_DRAW)
	{ }
	void AttachedToWindow() override
	{
		// From here until EndPicture the drawing calls and colour changes go into fPicture and not
		// to the window.
		BeginPicture(&fPicture);
		SetHighColor(255, 0, 0);
		FillRect(BRect(0, 0, 9, 9));
		SetHighColor(0, 0, 255);
		StrokeLine(BPoint(0, 20), BPoint(9, 20));
		EXPECT_EQ(EndPicture(), &fPicture);
		// Puts a known colour in place after the recording, so that Draw can tell whether playback
		// leaves the picture's blue behind.
		SetHighColor(0, 0, 0);
	}
	void Draw(BRect) override
	{
		DrawPicture(&fPicture, BPoint(30, 30));
		// Read right after playback, while a colour leaked by the picture would still be set.
		fHighAfter = HighColor();
	}

	BPicture fPicture;
	// Starts as a colour that is not black, so the test also fails if Draw never ran.
	rgb_color fHighAfter = { 1, 2, 3, 4 };
};

TEST_F(ViewWindowTest, PicturesRecordOutsideDrawAndPlayAtAnOffset)
{
	BWindow* window = MakeWindow<BWindow>(BRect(0, 0, 99, 99), "picture", B_TITLED_WINDOW, 0);
	PictureView* view = new PictureView;
	view->SetViewColor(255, 255, 255);
	// AttachedToWindow records the picture during this call, which is why its operations can be
	// counted before the window is shown.
	window->AddChild(view);
	// Two colour changes, one fill and one line make four. The check is a lower bound, so further
	// recorded state does not break it.
	EXPECT_GE(view->fPicture.CountOperations(), 4);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);

	const uint32 white = PixelFromColor(make_color(255, 255, 255));
	EXPECT_EQ(headless::Pixel(window, 5, 5), white) << "recording must not draw";
	// The square 0..9 moved by 30 covers 30..39 on both axes. Both end pixels must be red, and 40,
	// 40 must be untouched.
	EXPECT_EQ(headless::Pixel(window, 30, 30), PixelFromColor(make_color(255, 0, 0)));
	EXPECT_EQ(headless::Pixel(window, 39, 39), PixelFromColor(make_color(255, 0, 0)));
	EXPECT_EQ(headless::Pixel(window, 40, 40), white);
	// The line at y = 20 lands on y = 50 and is one pixel thick, so y = 51 stays white.
	EXPECT_EQ(headless::Pixel(window, 35, 50), PixelFromColor(make_color(0, 0, 255)));
	EXPECT_EQ(headless::Pixel(window, 35, 51), white);
	// What the picture set does not leak into the view.
	window->Lock();
	EXPECT_EQ(view->fHighAfter, make_color(0, 0, 0));
	window->Unlock();
}

// Draws each primitive once so the whole painter path runs inside a view.
class PrimitivesView : public BView {
public:
	PrimitivesView()
	    : BView(BRect(0, 0, 99, 99), "primitives", B_FOLLOW_NONE, B_WILL_DRAW)
	{ }
	void Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		MovePenTo(2, 2);
		StrokeLine(BPoint(12, 2));
		// StrokeLine with one point draws from the pen and leaves the pen at the line's end.
		EXPECT_EQ(PenLocation(), BPoint(12, 2));
		BeginLineArray(1);
		AddLine(BPoint(2, 4), BPoint(12, 4), make_color(0, 128, 0));
		EndLineArray();
		// Lines in an array carry their own colour, so the green one must not change the view's
		// high colour.
		EXPECT_EQ(HighColor(), make_color(0, 0, 0));
		StrokeRect(BRect(20, 20, 29, 29));
		BPoint triangle[] = { BPoint(40, 40), BPoint(50, 40), BPoint(45, 50) };
		FillPolygon(triangle, 3);
		BShape shape;
		shape.MoveTo(BPoint(60, 60));
		shape.LineTo(BPoint(70, 60));
		shape.LineTo(BPoint(70, 70));
		shape.Close();
		FillShape(&shape);
		MovePenTo(2, 90);
		DrawString("Ab");
		// DrawString moves the pen to the end of the text. Taking off the starting x of 2 leaves
		// the advance, which the test compares with StringWidth.
		fAdvance = PenLocation().x - 2;
	}
	float fAdvance = 0;
};

TEST_F(ViewWindowTest, DrawingCallsReachThePainter)
{
	BWindow* window = MakeWindow<BWindow>(BRect(0, 0, 99, 99), "prims", B_TITLED_WINDOW, 0);
	PrimitivesView* view = new PrimitivesView;
	window->AddChild(view);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	const uint32 black = PixelFromColor(make_color(0, 0, 0));
	EXPECT_EQ(headless::Pixel(window, 7, 2), black);
	EXPECT_EQ(headless::Pixel(window, 7, 4), PixelFromColor(make_color(0, 128, 0)));
	// StrokeRect paints only the outline: x = 20 is its left edge, while 25, 25 lies inside and
	// keeps the white background.
	EXPECT_EQ(headless::Pixel(window, 20, 25), black);
	EXPECT_EQ(headless::Pixel(window, 25, 25), PixelFromColor(make_color(255, 255, 255)));
	// The triangle points down to 45, 50. Two rows below its top it still spans about 41..49, so x
	// = 45 is well inside.
	EXPECT_EQ(headless::Pixel(window, 45, 42), black);
	// The shape's slanted side runs from 60, 60 to 70, 70, so at y = 62 the fill reaches from
	// about x = 62 to 70.
	EXPECT_EQ(headless::Pixel(window, 69, 62), black);
	window->Lock();
	EXPECT_FLOAT_EQ(view->fAdvance, view->StringWidth("Ab"));
	// Guards the comparison above, which would also hold if both widths were zero.
	EXPECT_GT(view->fAdvance, 0);
	window->Unlock();
}

} // namespace
