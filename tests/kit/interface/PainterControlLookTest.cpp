/*
 * Draws control parts on small canvases and checks single pixels, mainly at corners and edges
 * where two lines meet. Several drawing routines also return the area left inside their frame, and
 * that rectangle is compared as well. One test makes sure that the routines put the painter back
 * as they found it, since callers share one painter between them. The last covers the panel colour
 * and the arithmetic of tints.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>

#include "PainterTestSupport.h"

namespace {

struct ColorCase {
	int32 x;
	int32 y;
	rgb_color color;
};

// Names the pixel in the failure text, because the colours alone would not tell which entry of the
// list went wrong.
void
ExpectColors(const Canvas& canvas, const std::vector<ColorCase>& cases)
{
	for (const ColorCase& c : cases)
		EXPECT_TRUE(SameColor(c.color, canvas.ColorAt(c.x, c.y))) << "pixel " << c.x << ", " << c.y;
}

TEST(ControlLookTest, SunkenBevelColoursEachSide)
{
	Canvas canvas(12, 10);
	BRect inside = ControlLook::DrawSunkenBevel(canvas.painter, BRect(1, 1, 10, 8));
	// Rectangles include their last row and column. The bevel takes two pixels on each side, so
	// 1..10 by 1..8 leaves 3..8 by 3..6.
	EXPECT_EQ(BRect(3, 3, 8, 6), inside);
	// The right and bottom lines own the shared corners: the top line ends at x 9, and (10, 1) and
	// (1, 8) are already white. The inner ring follows the same rule at (9, 2) and (2, 7). The
	// inside and the pixels around the bevel keep the background.
	ExpectColors(canvas,
	    {
	        { 1, 1, kLookTopLine },
	        { 9, 1, kLookTopLine },
	        { 1, 7, kLookTopLine },
	        { 2, 2, kLookNextLine },
	        { 8, 2, kLookNextLine },
	        { 2, 6, kLookNextLine },
	        { 10, 1, kLookWhite },
	        { 10, 8, kLookWhite },
	        { 1, 8, kLookWhite },
	        { 9, 2, kLookPanel },
	        { 9, 7, kLookPanel },
	        { 2, 7, kLookPanel },
	        { 3, 3, kTestBackground },
	        { 0, 0, kTestBackground },
	        { 11, 9, kTestBackground },
	    });
}

TEST(ControlLookTest, RaisedBevelIsLitTopLeft)
{
	Canvas canvas(12, 10);
	ControlLook::DrawRaisedBevel(canvas.painter, BRect(1, 1, 10, 8));
	// The colours change sides compared with the sunken bevel: kLookTopLine, there the outer top
	// left, is here the inner bottom right.
	ExpectColors(canvas,
	    { { 1, 1, kLookWhite }, { 2, 2, kLookBottomLine }, { 10, 8, kLookNextLine },
	        { 9, 7, kLookTopLine }, { 3, 3, kTestBackground } });
}

TEST(ControlLookTest, RoutinesLeaveThePainterStateAlone)
{
	Canvas canvas(40, 30);
	Painter& painter = canvas.painter;
	// Unusual values on purpose: a routine that reset the mode or the pen to its default, instead
	// of restoring it, would be noticed.
	painter.SetDrawingMode(B_OP_BLEND);
	painter.SetPenSize(3);
	ControlLook::DrawButton(painter, BRect(0, 0, 30, 20), ControlLook::kDefault);
	ControlLook::DrawCheckBox(painter, BRect(0, 0, 12, 12), ControlLook::kChecked);
	ControlLook::DrawMenuFieldButton(painter, BRect(0, 0, 30, 15), ControlLook::kNormal);
	ControlLook::DrawScrollArrow(painter, BRect(0, 0, 13, 13), ArrowDirection::Up, 0);
	ControlLook::DrawGroupFrame(painter, BRect(0, 0, 39, 29), 5, 20);
	EXPECT_TRUE(SameColor(kTestHigh, painter.HighColor()));
	EXPECT_TRUE(SameColor(kTestLow, painter.LowColor()));
	EXPECT_EQ(B_OP_BLEND, painter.DrawingMode());
	EXPECT_EQ(3.0f, painter.PenSize());
	// Still one rectangle, so a clip pushed by a routine has been popped again.
	EXPECT_EQ(size_t(1), painter.ClipRects().size());
}

TEST(ControlLookTest, ButtonStates)
{
	// A default button gets a black ring around it, which moves the normal edge one pixel inwards:
	// the colour at (0, 0) of the normal button is at (1, 1) here. Pressing keeps the outer edge
	// and changes the light line inside it.
	struct Case {
		uint32 flags;
		rgb_color outer;
		rgb_color faceTopLeft;
	} cases[] = {
		{ ControlLook::kNormal, { 99, 97, 99, 255 }, kLookWhite },
		{ ControlLook::kDefault, { 0, 0, 0, 255 }, { 99, 97, 99, 255 } },
		{ ControlLook::kPressed, { 99, 97, 99, 255 }, kLookNextLine },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.flags);
		Canvas canvas(30, 20);
		BRect label = ControlLook::DrawButton(canvas.painter, BRect(0, 0, 29, 19), c.flags);
		EXPECT_TRUE(SameColor(c.outer, canvas.ColorAt(0, 0)));
		EXPECT_TRUE(SameColor(c.faceTopLeft, canvas.ColorAt(1, 1)));
		EXPECT_TRUE(label.IsValid());
		// The label must stay at least two pixels away from each edge of the 30 by 20 button.
		EXPECT_TRUE(BRect(2, 2, 27, 17).Contains(label));
	}
}

TEST(ControlLookTest, CheckBoxTickOnlyWhenChecked)
{
	Canvas empty(14, 14);
	ControlLook::DrawCheckBox(empty.painter, BRect(0, 0, 12, 12), 0);
	Canvas checked(14, 14);
	ControlLook::DrawCheckBox(checked.painter, BRect(0, 0, 12, 12), ControlLook::kChecked);
	EXPECT_TRUE(SameColor(kLookWhite, empty.ColorAt(6, 6)));
	EXPECT_TRUE(SameColor(make_color(0, 0, 0), checked.ColorAt(6, 6)));
	EXPECT_TRUE(SameColor(make_color(0, 0, 0), checked.ColorAt(3, 3)));
	// The centre and (3, 3) are black while this pixel above the centre stays white, which rules
	// out a box that is simply filled.
	EXPECT_TRUE(SameColor(kLookWhite, checked.ColorAt(6, 3)));
}

TEST(ControlLookTest, TextFieldFocusUsesTheNavigationColour)
{
	Canvas plain(20, 12);
	BRect text = ControlLook::DrawTextFieldFrame(plain.painter, BRect(0, 0, 19, 11), 0);
	Canvas focused(20, 12);
	ControlLook::DrawTextFieldFrame(focused.painter, BRect(0, 0, 19, 11), ControlLook::kFocused);
	EXPECT_EQ(BRect(2, 2, 17, 9), text);
	// The focus colour is in the inner of the two frame lines, at x 1 on the left and 18 on the
	// right, so the text area keeps its size.
	EXPECT_TRUE(SameColor(ui_color(B_NAVIGATION_BASE_COLOR), focused.ColorAt(1, 5)));
	EXPECT_TRUE(SameColor(ui_color(B_NAVIGATION_BASE_COLOR), focused.ColorAt(18, 5)));
	EXPECT_FALSE(SameColor(ui_color(B_NAVIGATION_BASE_COLOR), plain.ColorAt(1, 5)));
	EXPECT_TRUE(SameColor(kLookWhite, plain.ColorAt(5, 5)));
}

TEST(ControlLookTest, GroupFrameLeavesTheLabelGapOpen)
{
	Canvas canvas(40, 20);
	ControlLook::DrawGroupFrame(canvas.painter, BRect(0, 0, 39, 19), 10, 20);
	// Both ends of the gap belong to it: x 10 and 20 show the panel, and the line starts again at
	// 21. The frame is a dark line with a white one beside it, hence two colours at x 5.
	ExpectColors(canvas,
	    { { 5, 0, kLookTopLine }, { 5, 1, kLookWhite }, { 10, 0, kLookPanel },
	        { 20, 1, kLookPanel }, { 21, 0, kLookTopLine }, { 0, 10, kLookTopLine },
	        { 39, 10, kLookWhite }, { 15, 19, kLookWhite } });
}

TEST(ControlLookTest, ArrowsPointTheirWay)
{
	// The empty pixel is the corner beside the tip, which tells a triangle from a filled box. Up
	// is Down mirrored in the 11 pixel square (y 8 becomes 2), and Right is Down with x and y
	// exchanged.
	struct Case {
		ArrowDirection direction;
		int32 tipX;
		int32 tipY;
		int32 baseX;
		int32 baseY;
		int32 emptyX;
		int32 emptyY;
	} cases[] = {
		{ ArrowDirection::Down, 5, 8, 1, 3, 1, 8 },
		{ ArrowDirection::Up, 5, 2, 1, 7, 1, 2 },
		{ ArrowDirection::Right, 8, 5, 3, 1, 8, 1 },
		{ ArrowDirection::Left, 2, 5, 7, 1, 2, 1 },
	};
	for (const Case& c : cases) {
		Canvas canvas(11, 11);
		ControlLook::DrawArrow(canvas.painter, BRect(0, 0, 10, 10), c.direction, kTestHigh);
		// The trace text is built at this point, so it has to come after the drawing to show the
		// arrow.
		SCOPED_TRACE(canvas.Art());
		EXPECT_FALSE(canvas.IsBackground(c.tipX, c.tipY));
		EXPECT_FALSE(canvas.IsBackground(c.baseX, c.baseY));
		EXPECT_TRUE(canvas.IsBackground(c.emptyX, c.emptyY));
	}
}

TEST(InterfaceDefsTest, PanelColoursAndTints)
{
	EXPECT_TRUE(SameColor(make_color(216, 216, 216), ui_color(B_PANEL_BACKGROUND_COLOR)));
	// An unknown colour number gives black.
	EXPECT_TRUE(SameColor(make_color(0, 0, 0), ui_color(color_which(9999))));
	// Below 1 a tint moves towards white, above 1 towards black. For 216, a tint of 1.5 halves the
	// value to 108, and 0.5 goes half of the 39 steps to 255, giving 235.5, rounded to 236. Values
	// beyond the ends are held there, and NaN leaves the colour as it is.
	struct Case {
		float tint;
		rgb_color expected;
	} cases[] = {
		{ B_NO_TINT, { 216, 216, 216, 255 } },
		{ B_LIGHTEN_MAX_TINT, { 255, 255, 255, 255 } },
		{ B_DARKEN_MAX_TINT, { 0, 0, 0, 255 } },
		{ 1.5f, { 108, 108, 108, 255 } },
		{ 0.5f, { 236, 236, 236, 255 } },
		{ -3, { 255, 255, 255, 255 } },
		{ 7, { 0, 0, 0, 255 } },
		{ NAN, { 216, 216, 216, 255 } },
	};
	for (const Case& c : cases)
		EXPECT_TRUE(SameColor(c.expected, tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), c.tint)))
		    << c.tint;
	rgb_color darker = tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT);
	EXPECT_LT(darker.red, 216);
	// Tinting works on the colour channels and leaves alpha alone.
	EXPECT_EQ(7, tint_color(make_color(10, 20, 30, 7), B_DARKEN_2_TINT).alpha);
}

} // namespace
