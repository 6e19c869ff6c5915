/*
 * Draws the controls' shapes by nesting one-pixel rings: a routine strokes a frame or bevel,
 * insets the rectangle by one, and repeats until the face is left to fill. Those that return a
 * rectangle give the area inside the rings, where the caller puts its label or text. A StateSaver
 * at the top of each public routine puts the painter back on every way out, so routines can call
 * each other, as the menu field and scroll arrow do with DrawArrow. Disabled takes precedence over
 * the pressed bevel and the focus ring.
 */
#include <algorithm>
#include <cmath>

#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/Painter.h>

namespace {

// Restores the painter's state when a routine is done with it.
class StateSaver {
public:
	// Drawing starts in copy mode with a one-pixel pen whatever the caller had set. The colours
	// are saved but not preset, so each routine sets its own before it strokes or fills. The clip
	// is not saved.
	explicit StateSaver(Painter& painter)
	    : fPainter(painter)
	    , fHigh(painter.HighColor())
	    , fLow(painter.LowColor())
	    , fMode(painter.DrawingMode())
	    , fPen(painter.PenSize())
	{
		painter.SetDrawingMode(B_OP_COPY);
		painter.SetPenSize(1);
	}
	~StateSaver()
	{
		fPainter.SetHighColor(fHigh);
		fPainter.SetLowColor(fLow);
		fPainter.SetDrawingMode(fMode);
		fPainter.SetPenSize(fPen);
	}
	// A copy would restore the painter a second time, at the end of its own life.
	StateSaver(const StateSaver&) = delete;
	StateSaver& operator=(const StateSaver&) = delete;

private:
	Painter& fPainter;
	rgb_color fHigh;
	rgb_color fLow;
	drawing_mode fMode;
	float fPen;
};

constexpr rgb_color kBorder = { 99, 97, 99, 255 };
constexpr rgb_color kDisabledBorder = { 165, 165, 165, 255 };
constexpr rgb_color kButtonFace = { 232, 232, 232, 255 };
constexpr rgb_color kBlack = { 0, 0, 0, 255 };

void
Line(Painter& painter, float x0, float y0, float x1, float y1, rgb_color color)
{
	painter.SetHighColor(color);
	painter.StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
}

void
Fill(Painter& painter, BRect rect, rgb_color color)
{
	painter.SetHighColor(color);
	painter.FillRect(rect);
}

void
Frame(Painter& painter, BRect rect, rgb_color color)
{
	painter.SetHighColor(color);
	painter.StrokeRect(rect);
}

// One bevel ring: lit colour on the top and left, shade on the bottom and
// right; the corners bottom-left and top-right take the shade.
void
BevelRing(Painter& painter, BRect r, rgb_color lit, rgb_color shade)
{
	// The lit lines stop a pixel short so that the shade owns both shared corners. For a ring from
	// 0 to 9 the top line covers x 0 to 8 and the right line starts at (9, 0).
	Line(painter, r.left, r.top, r.right - 1, r.top, lit);
	Line(painter, r.left, r.top, r.left, r.bottom - 1, lit);
	Line(painter, r.right, r.top, r.right, r.bottom, shade);
	Line(painter, r.left, r.bottom, r.right, r.bottom, shade);
}

bool
Has(uint32 flags, uint32 flag)
{
	return (flags & flag) != 0;
}

} // namespace

BRect
ControlLook::DrawRaisedBevel(Painter& painter, BRect frame)
{
	StateSaver saver(painter);
	BevelRing(painter, frame, kLookWhite, kLookNextLine);
	BevelRing(painter, frame.InsetByCopy(1, 1), kLookBottomLine, kLookTopLine);
	// Both rings are taken off each side: a frame from 0 to 19 gives back 2 to 17.
	return frame.InsetByCopy(2, 2);
}

BRect
ControlLook::DrawSunkenBevel(Painter& painter, BRect frame)
{
	StateSaver saver(painter);
	BevelRing(painter, frame, kLookTopLine, kLookWhite);
	BevelRing(painter, frame.InsetByCopy(1, 1), kLookNextLine, kLookPanel);
	return frame.InsetByCopy(2, 2);
}

BRect
ControlLook::DrawButton(Painter& painter, BRect frame, uint32 flags)
{
	StateSaver saver(painter);
	bool disabled = Has(flags, kDisabled);
	// The default ring is taken out of the frame, not added around it, so the button keeps its
	// outer size and its face shrinks. With a frame starting at 0 the label area starts at 3 with
	// kDefault and at 2 without.
	if (Has(flags, kDefault)) {
		Frame(painter, frame, disabled ? kDisabledBorder : kBlack);
		frame.InsetBy(1, 1);
	}
	Frame(painter, frame, disabled ? kDisabledBorder : kBorder);
	BRect face = frame.InsetByCopy(1, 1);
	// A disabled button never looks pressed, even if the caller passes both flags.
	if (Has(flags, kPressed) && !disabled) {
		BevelRing(painter, face, kLookNextLine, kLookWhite);
		Fill(painter, face.InsetByCopy(1, 1), tint_color(kLookPanel, B_DARKEN_1_TINT));
		return face.InsetByCopy(1, 1);
	}
	BevelRing(painter, face, kLookWhite, disabled ? kLookBottomLine : kLookTopLine);
	Fill(painter, face.InsetByCopy(1, 1), disabled ? kLookPanel : kButtonFace);
	return face.InsetByCopy(1, 1);
}

BRect
ControlLook::DrawTextFieldFrame(Painter& painter, BRect frame, uint32 flags)
{
	StateSaver saver(painter);
	BevelRing(painter, frame, kLookTopLine, kLookWhite);
	BRect inner = frame.InsetByCopy(1, 1);
	// The focus ring replaces the inner bevel line instead of adding one, so the text area is the
	// same two pixels in and the text does not shift when focus comes or goes.
	if (Has(flags, kFocused) && !Has(flags, kDisabled))
		Frame(painter, inner, ui_color(B_NAVIGATION_BASE_COLOR));
	else
		BevelRing(painter, inner, Has(flags, kDisabled) ? kLookTopLine : kLookNextLine, kLookPanel);
	BRect field = inner.InsetByCopy(1, 1);
	Fill(
	    painter, field, Has(flags, kDisabled) ? kLookPanel : ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	return field;
}

void
ControlLook::DrawCheckBox(Painter& painter, BRect box, uint32 flags)
{
	StateSaver saver(painter);
	bool disabled = Has(flags, kDisabled);
	BevelRing(painter, box, kLookTopLine, kLookWhite);
	BRect inner = box.InsetByCopy(1, 1);
	if (Has(flags, kFocused) && !disabled)
		Frame(painter, inner, ui_color(B_NAVIGATION_BASE_COLOR));
	else
		Frame(painter, inner, disabled ? kDisabledBorder : kBorder);
	BRect field = inner.InsetByCopy(1, 1);
	Fill(painter, field, disabled ? kLookPanel : kLookWhite);
	// A field less than 2 wide or high would turn the mark's rectangle inside out after the inset
	// below, so it gets no mark.
	if (!Has(flags, kChecked) || field.Width() < 2 || field.Height() < 2)
		return;
	// A cross two pixels thick, one pixel in from the field's edges.
	rgb_color mark = disabled ? kDisabledBorder : kBlack;
	BRect m = field.InsetByCopy(1, 1);
	// Each diagonal is drawn twice, the second time one pixel to the right and clipped to the same
	// box. With m from 0 to 6 the first pair is (0, 0) to (6, 6) and (1, 0) to (6, 5).
	Line(painter, m.left, m.top, m.right, m.bottom, mark);
	Line(painter, m.left + 1, m.top, m.right, m.bottom - 1, mark);
	Line(painter, m.left, m.bottom, m.right, m.top, mark);
	Line(painter, m.left + 1, m.bottom, m.right, m.top + 1, mark);
}

BRect
ControlLook::DrawMenuFieldButton(Painter& painter, BRect frame, uint32 flags)
{
	StateSaver saver(painter);
	bool disabled = Has(flags, kDisabled);
	Frame(painter, frame, disabled ? kDisabledBorder : kBorder);
	BRect face = frame.InsetByCopy(1, 1);
	BevelRing(painter, face, kLookWhite, kLookTopLine);
	BRect inside = face.InsetByCopy(1, 1);
	Fill(painter, inside, disabled ? kLookPanel : kButtonFace);
	// The arrow gets a strip up to 10 wide at the right and the label the rest: an inside from 2
	// to 101 gives the arrow 91 to 101 and the label 2 to 90. When the inside is 10 wide or less
	// the arrow takes it all, and the returned rectangle is empty, its right edge left of its left
	// one.
	float arrowWidth = std::min(inside.Width(), 10.0f);
	BRect arrow(inside.right - arrowWidth, inside.top, inside.right, inside.bottom);
	DrawArrow(painter, arrow, ArrowDirection::Down, disabled ? kDisabledBorder : kBlack);
	return BRect(inside.left, inside.top, arrow.left - 1, inside.bottom);
}

void
ControlLook::DrawMenuItemHighlight(Painter& painter, BRect frame)
{
	StateSaver saver(painter);
	Fill(painter, frame, ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
}

void
ControlLook::DrawScrollArrow(Painter& painter, BRect frame, ArrowDirection direction, uint32 flags)
{
	StateSaver saver(painter);
	bool disabled = Has(flags, kDisabled);
	Frame(painter, frame, disabled ? kDisabledBorder : kBorder);
	BRect face = frame.InsetByCopy(1, 1);
	if (Has(flags, kPressed) && !disabled)
		BevelRing(painter, face, kLookNextLine, kLookWhite);
	else
		BevelRing(painter, face, kLookWhite, kLookTopLine);
	BRect inside = face.InsetByCopy(1, 1);
	Fill(painter, inside,
	    Has(flags, kPressed) ? tint_color(kLookPanel, B_DARKEN_1_TINT) : kButtonFace);
	// One more pixel of inset keeps the triangle off the bevel.
	DrawArrow(painter, inside.InsetByCopy(1, 1), direction, disabled ? kDisabledBorder : kBlack);
}

void
ControlLook::DrawScrollThumb(Painter& painter, BRect frame, uint32 flags)
{
	StateSaver saver(painter);
	Frame(painter, frame, Has(flags, kDisabled) ? kDisabledBorder : kBorder);
	BRect face = frame.InsetByCopy(1, 1);
	BevelRing(painter, face, kLookWhite, kLookTopLine);
	Fill(painter, face.InsetByCopy(1, 1), Has(flags, kDisabled) ? kLookPanel : kButtonFace);
}

void
ControlLook::DrawScrollTrack(Painter& painter, BRect frame, uint32 flags)
{
	StateSaver saver(painter);
	rgb_color track = Has(flags, kDisabled) ? kLookPanel : tint_color(kLookPanel, B_DARKEN_2_TINT);
	Fill(painter, frame, track);
	// A shadow along the top and left, as if the track were recessed.
	rgb_color shadow = tint_color(track, B_DARKEN_1_TINT);
	Line(painter, frame.left, frame.top, frame.right, frame.top, shadow);
	Line(painter, frame.left, frame.top, frame.left, frame.bottom, shadow);
}

void
ControlLook::DrawGroupFrame(Painter& painter, BRect frame, float gapLeft, float gapRight)
{
	StateSaver saver(painter);
	// Etched: a dark frame with a white one a pixel below and right.
	BRect dark(frame.left, frame.top, frame.right - 1, frame.bottom - 1);
	// The dark frame was made a pixel smaller so that its shifted copy still ends inside the given
	// frame: for 0 to 50, dark is 0 to 49 and light 1 to 50.
	BRect light = dark.OffsetByCopy(1, 1);
	// White goes first because the two frames cross near the top right and bottom left corners,
	// where the dark line must win.
	Frame(painter, light, kLookWhite);
	Frame(painter, dark, kLookTopLine);
	if (gapRight < gapLeft)
		return;
	// The gap is two rows high to erase both the dark line and the white one below it. StateSaver
	// does not restore the clip, so the push has to be matched by the pop here.
	painter.PushClip(BRect(gapLeft, frame.top, gapRight, frame.top + 1));
	Fill(painter, BRect(gapLeft, frame.top, gapRight, frame.top + 1), kLookPanel);
	painter.PopClip();
}

void
ControlLook::DrawArrow(Painter& painter, BRect frame, ArrowDirection direction, rgb_color color)
{
	StateSaver saver(painter);
	// The largest 45-degree triangle that fits, with a whole-pixel tip.
	float centreX = std::floor((frame.left + frame.right) / 2);
	float centreY = std::floor((frame.top + frame.bottom) / 2);
	bool vertical = direction == ArrowDirection::Up || direction == ArrowDirection::Down;
	float across = vertical ? frame.Width() : frame.Height();
	float along = vertical ? frame.Height() : frame.Width();
	// The base spans half to each side of the centre and the tip lies half away from it, so half
	// is bound by both dimensions. Pointing down in a frame 10 wide and 16 high from (0, 0), half
	// is 5 and shift is 2: the base runs from (0, 6) to (10, 6) and the tip is at (5, 11).
	float half = std::floor(std::min(across / 2, along));
	// Frames too small for a triangle, empty ones included, draw nothing.
	if (half < 1)
		return;
	// The triangle is half + 1 pixels deep; centre that depth too.
	float shift = std::floor(half / 2);
	BPoint points[3];
	// In each case the base moves back from the centre by shift, against the pointing direction,
	// and the tip is half ahead of the base.
	switch (direction) {
	case ArrowDirection::Down:
		points[0] = BPoint(centreX - half, centreY - shift);
		points[1] = BPoint(centreX + half, centreY - shift);
		points[2] = BPoint(centreX, centreY - shift + half);
		break;
	case ArrowDirection::Up:
		points[0] = BPoint(centreX - half, centreY + shift);
		points[1] = BPoint(centreX + half, centreY + shift);
		points[2] = BPoint(centreX, centreY + shift - half);
		break;
	case ArrowDirection::Right:
		points[0] = BPoint(centreX - shift, centreY - half);
		points[1] = BPoint(centreX - shift, centreY + half);
		points[2] = BPoint(centreX - shift + half, centreY);
		break;
	case ArrowDirection::Left:
		points[0] = BPoint(centreX + shift, centreY - half);
		points[1] = BPoint(centreX + shift, centreY + half);
		points[2] = BPoint(centreX + shift - half, centreY);
		break;
	}
	painter.SetHighColor(color);
	painter.FillPolygon(points, 3);
}
