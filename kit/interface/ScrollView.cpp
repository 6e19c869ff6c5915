#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/LookCanvas.h>
#include <interface/ScrollView.h>

float
BScrollView::BorderSize(border_style border)
{
	switch (border) {
	case B_FANCY_BORDER:
		return 2;
	case B_PLAIN_BORDER:
		return 1;
	default:
		return 0;
	}
}

BRect
BScrollView::FrameFor(BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	float inset = BorderSize(border);
	frame.InsetBy(-inset, -inset);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH + 1;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT + 1;
	return frame;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
    bool horizontal, bool vertical, border_style border)
    : BView(FrameFor(target, horizontal, vertical, border), name, resizingMode,
        flags | B_WILL_DRAW | B_FRAME_EVENTS)
    , fTarget(target)
    , fBorder(border)
{
	SetViewColor(kLookPanel);
	float inset = BorderSize(border);
	BRect bounds = Bounds();
	if (target != nullptr) {
		target->MoveTo(inset, inset);
		AddChild(target);
	}
	float right = bounds.right - inset;
	float bottom = bounds.bottom - inset;
	if (vertical) {
		BRect bar(right - B_V_SCROLL_BAR_WIDTH, inset, right,
		    horizontal ? bottom - B_H_SCROLL_BAR_HEIGHT - 1 : bottom);
		fVertical = new BScrollBar(bar, "_VSB_", target, 0, 0, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect bar(inset, bottom - B_H_SCROLL_BAR_HEIGHT,
		    vertical ? right - B_V_SCROLL_BAR_WIDTH - 1 : right, bottom);
		fHorizontal = new BScrollBar(bar, "_HSB_", target, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
}

BScrollBar*
BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_VERTICAL ? fVertical : fHorizontal;
}

namespace {

// The new start of a visible span [start, end] that shows [low, high],
// moving it as little as possible; the low end wins when both do not fit.
float
SpanShowing(float start, float end, float low, float high)
{
	if (high > end)
		start += high - end;
	if (low < start)
		start = low;
	return start;
}

} // namespace

void
BScrollView::ScrollToShow(BRect rect)
{
	if (fTarget == nullptr)
		return;
	BRect visible = fTarget->Bounds();
	if (fVertical != nullptr) {
		float top = SpanShowing(visible.top, visible.bottom, rect.top, rect.bottom);
		if (top != visible.top)
			fVertical->SetValue(top);
	}
	if (fHorizontal != nullptr) {
		float left = SpanShowing(visible.left, visible.right, rect.left, rect.right);
		if (left != visible.left)
			fHorizontal->SetValue(left);
	}
}

void
BScrollView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	// The bevel is two pixels wide and the children cover the rest: an
	// update inside it (a list's rows) leaves the bevel as it is, and
	// painting the whole frame through a canvas would cost more than the
	// rows.
	if (fBorder == B_FANCY_BORDER && bounds.InsetByCopy(2, 2).Contains(updateRect))
		return;
	if (fBorder == B_FANCY_BORDER) {
		LookCanvas canvas(this, bounds);
		ControlLook::DrawSunkenBevel(canvas.Paint(), bounds);
	} else if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(kLookNextLine);
		StrokeRect(bounds);
	}
}

void
BScrollView::MessageReceived(BMessage* message)
{
	// The wheel over the target comes here through the target's parent chain.
	BScrollBar* bar = fVertical != nullptr ? fVertical : fHorizontal;
	if (message->what == B_MOUSE_WHEEL_CHANGED && bar != nullptr) {
		bar->MessageReceived(message);
		return;
	}
	BView::MessageReceived(message);
}
