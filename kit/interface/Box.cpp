/*
 * Draws a group frame with a label set into a gap in its top edge. FrameRect and LabelOrigin work
 * out the positions from the current font and bounds on each call, and Draw uses both, so a change
 * needs no more than an Invalidate.
 */
#include <cmath>

#include <interface/Box.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/TextMetrics.h>

namespace {

constexpr float kLabelIndent = 8;
constexpr float kLabelPadding = 2;

} // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags)
    , fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetFont(be_bold_font);
}

void
BBox::SetBorder(border_style border)
{
	if (border == fBorder)
		return;
	fBorder = border;
	Invalidate();
}

void
BBox::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	Invalidate();
}

void
BBox::AttachedToWindow()
{
	// Picks up a view colour set since construction, so the low colour still matches it.
	SetLowColor(ViewColor());
}

void
BBox::FrameResized(float width, float height)
{
	Invalidate();
}

BRect
BBox::FrameRect() const
{
	BRect frame = Bounds();
	if (fLabel.empty())
		return frame;
	font_height height;
	GetFontHeight(&height);
	// A line height of 15 moves the top edge down by 7; the floor keeps it on a whole pixel.
	frame.top += std::floor(LineHeight(height) / 2);
	return frame;
}

BPoint
BBox::LabelOrigin() const
{
	font_height height;
	GetFontHeight(&height);
	BRect bounds = Bounds();
	return BPoint(
	    bounds.left + kLabelIndent + kLabelPadding, bounds.top + std::ceil(height.ascent));
}

void
BBox::Draw(BRect updateRect)
{
	BRect frame = FrameRect();
	BPoint origin = LabelOrigin();
	float labelWidth = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str()));
	float gapLeft = origin.x - kLabelPadding;
	// With the view's left at 0 the text starts at x 10, so a 40 pixel label makes a gap from 8 to
	// 51. Without a label the right end lies before the left, which stands for no gap.
	float gapRight = fLabel.empty() ? gapLeft - 1 : origin.x + labelWidth + kLabelPadding - 1;
	if (fBorder == B_FANCY_BORDER) {
		LookCanvas canvas(this, frame);
		ControlLook::DrawGroupFrame(canvas.Paint(), frame, gapLeft, gapRight);
	} else if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(kLookNextLine);
		StrokeRect(frame);
		if (gapRight >= gapLeft) {
			// The plain frame was stroked whole, so the part behind the label is painted out
			// again.
			SetHighColor(ViewColor());
			StrokeLine(BPoint(gapLeft, frame.top), BPoint(gapRight, frame.top));
		}
	}
	if (fLabel.empty())
		return;
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	SetDrawingMode(B_OP_OVER);
	DrawString(fLabel.c_str(), origin);
	SetDrawingMode(B_OP_COPY);
}
