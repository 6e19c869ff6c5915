/*
 * Turns clicks, thumb drags and the wheel into one value and passes each change of it to the
 * target. Input handlers end in SetValue, which rounds, clamps, redraws and calls ValueChanged;
 * SetRange makes that call only when the new limits move the value. Drawing and hit-testing share
 * one geometry: square arrows at the ends, the track between them, and a thumb placed by the
 * value. MouseDown stores the pressed part, which Draw and MouseMoved read until MouseUp resets
 * it.
 */
#include <algorithm>
#include <cmath>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/LookCanvas.h>
#include <interface/ScrollBar.h>

namespace {

// The shortest thumb in pixels, and also the shortest track in which Draw still shows one.
constexpr float kMinThumb = 10;
constexpr float kWheelSteps = 3;

} // namespace

// The value starts at min without a ValueChanged call, so building a bar does not scroll its
// target.
BScrollBar::BScrollBar(
    BRect frame, const char* name, BView* target, float min, float max, orientation direction)
    : BView(frame, name,
        direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
                                : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
        B_WILL_DRAW | B_FRAME_EVENTS)
    , fTarget(target)
    , fOrientation(direction)
    , fMin(min)
    , fMax(std::max(min, max))
    , fValue(min)
{
	SetViewColor(kLookPanel);
}

BScrollBar::~BScrollBar() = default;

void
BScrollBar::SetTarget(BView* target)
{
	fTarget = target;
}

void
BScrollBar::SetRange(float min, float max)
{
	fMin = min;
	fMax = std::max(min, max);
	// Narrowing 0..100 to 0..40 with the value at 70 sets it to 40 and scrolls the target; a value
	// still inside is left alone.
	float clamped = std::clamp(fValue, fMin, fMax);
	Invalidate();
	if (clamped != fValue) {
		fValue = clamped;
		ValueChanged(fValue);
	}
}

void
BScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMin;
	if (max != nullptr)
		*max = fMax;
}

void
BScrollBar::SetSteps(float smallStep, float largeStep)
{
	fSmallStep = smallStep;
	fLargeStep = largeStep;
}

void
BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (largeStep != nullptr)
		*largeStep = fLargeStep;
}

void
BScrollBar::SetValue(float value)
{
	// Rounding comes before clamping so that fractional limits hold: with max 10.4, a value of
	// 10.6 rounds to 11 and ends as 10.4.
	value = std::clamp(std::round(value), fMin, fMax);
	if (value == fValue)
		return;
	// Stored before ValueChanged runs, so an override that reads Value() sees the new one.
	fValue = value;
	Invalidate();
	ValueChanged(value);
}

void
BScrollBar::SetProportion(float proportion)
{
	fProportion = std::clamp(proportion, 0.0f, 1.0f);
	Invalidate();
}

void
BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// The target's present origin on the other axis is passed back, so this bar moves only its own
	// axis.
	BRect bounds = fTarget->Bounds();
	if (fOrientation == B_VERTICAL)
		fTarget->ScrollTo(bounds.left, newValue);
	else
		fTarget->ScrollTo(newValue, bounds.top);
}

float
BScrollBar::Along(BPoint point) const
{
	return fOrientation == B_VERTICAL ? point.y : point.x;
}

BRect
BScrollBar::DecrementArrowFrame() const
{
	BRect bounds = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.top, bounds.right, bounds.top + bounds.Width());
	return BRect(bounds.left, bounds.top, bounds.left + bounds.Height(), bounds.bottom);
}

BRect
BScrollBar::IncrementArrowFrame() const
{
	BRect bounds = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.bottom - bounds.Width(), bounds.right, bounds.bottom);
	return BRect(bounds.right - bounds.Height(), bounds.top, bounds.right, bounds.bottom);
}

float
BScrollBar::TrackStart() const
{
	BRect arrow = DecrementArrowFrame();
	return (fOrientation == B_VERTICAL ? arrow.bottom : arrow.right) + 1;
}

float
BScrollBar::TrackLength() const
{
	BRect arrow = IncrementArrowFrame();
	float end = fOrientation == B_VERTICAL ? arrow.top : arrow.left;
	// The end is the increment arrow's first pixel, so the difference counts the pixels between. A
	// vertical bar with bounds 0, 0, 14, 99 has arrows at 0..14 and 85..99, and a track of 70
	// pixels from 15.
	return std::max(0.0f, end - TrackStart());
}

float
BScrollBar::ThumbLength() const
{
	float track = TrackLength();
	float proportion = fProportion;
	if (proportion <= 0 && fTarget != nullptr) {
		BRect visible = fTarget->Bounds();
		// Width and height are differences of inclusive edges; the 1 makes them pixel counts. With
		// 100 pixels shown and a range of 0..300 the proportion is 100 / 400, and a track of 70
		// gets a thumb of 17.
		float shown = (fOrientation == B_VERTICAL ? visible.Height() : visible.Width()) + 1;
		proportion = shown / (shown + (fMax - fMin));
	}
	if (proportion <= 0)
		proportion = 0.5f;
	return std::min(track, std::max(kMinThumb, std::floor(track * proportion)));
}

BRect
BScrollBar::ThumbFrame() const
{
	float track = TrackLength();
	float length = ThumbLength();
	float room = track - length;
	// Without the test an empty range would divide by zero. With a track of 70, a thumb of 17 and
	// value 150 in 0..300, the offset is 26.5 rounded to 27.
	float offset = fMax > fMin ? std::round(room * (fValue - fMin) / (fMax - fMin)) : 0;
	float start = TrackStart() + offset;
	BRect bounds = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, start, bounds.right, start + length - 1);
	return BRect(start, bounds.top, start + length - 1, bounds.bottom);
}

BScrollBar::Part
BScrollBar::PartAt(BPoint where) const
{
	// The arrows are tested before IsActive, so they still show as pressed on a bar with an empty
	// range, where SetValue changes nothing.
	if (DecrementArrowFrame().Contains(where))
		return Part::kDecrement;
	if (IncrementArrowFrame().Contains(where))
		return Part::kIncrement;
	if (!IsActive())
		return Part::kNone;
	BRect thumb = ThumbFrame();
	if (thumb.Contains(where))
		return Part::kThumb;
	float along = Along(where);
	return along < Along(thumb.LeftTop()) ? Part::kPageUp : Part::kPageDown;
}

void
BScrollBar::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	LookCanvas canvas(this, bounds);
	Painter& painter = canvas.Paint();
	uint32 disabled = IsActive() ? 0 : uint32(ControlLook::kDisabled);
	bool vertical = fOrientation == B_VERTICAL;
	BRect track = bounds;
	if (vertical) {
		track.top = TrackStart();
		track.bottom = track.top + TrackLength() - 1;
	} else {
		track.left = TrackStart();
		track.right = track.left + TrackLength() - 1;
	}
	if (track.IsValid())
		ControlLook::DrawScrollTrack(painter, track, disabled);
	auto arrowFlags = [&](Part part) {
		return disabled | (fPressed == part ? uint32(ControlLook::kPressed) : 0);
	};
	ControlLook::DrawScrollArrow(painter, DecrementArrowFrame(),
	    vertical ? ArrowDirection::Up : ArrowDirection::Left, arrowFlags(Part::kDecrement));
	ControlLook::DrawScrollArrow(painter, IncrementArrowFrame(),
	    vertical ? ArrowDirection::Down : ArrowDirection::Right, arrowFlags(Part::kIncrement));
	if (IsActive() && TrackLength() >= kMinThumb)
		ControlLook::DrawScrollThumb(painter, ThumbFrame(), 0);
}

void
BScrollBar::MouseDown(BPoint where)
{
	fPressed = PartAt(where);
	switch (fPressed) {
	case Part::kDecrement:
		SetValue(fValue - fSmallStep);
		break;
	case Part::kIncrement:
		SetValue(fValue + fSmallStep);
		break;
	case Part::kPageUp:
		SetValue(fValue - fLargeStep);
		break;
	case Part::kPageDown:
		SetValue(fValue + fLargeStep);
		break;
	case Part::kThumb:
		// Remembers where in the thumb it was grabbed; without this the thumb's start would jump
		// to the pointer on the first move.
		fGrabOffset = Along(where) - Along(ThumbFrame().LeftTop());
		break;
	case Part::kNone:
		return;
	}
	// Asks for pointer events until the button is released, so a drag goes on outside the bar.
	SetMouseEventMask(B_POINTER_EVENTS, B_NO_POINTER_HISTORY);
	Invalidate();
}

void
BScrollBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fPressed != Part::kThumb)
		return;
	// A thumb that fills the track leaves no room to drag in, and the division below needs room
	// above zero.
	float room = TrackLength() - ThumbLength();
	if (room <= 0)
		return;
	// The reverse of ThumbFrame: position 27 in a room of 53 over 0..300 gives 152.8, which
	// SetValue rounds to 153. Positions beyond the track are clamped there too.
	float position = Along(where) - fGrabOffset - TrackStart();
	SetValue(fMin + (fMax - fMin) * position / room);
}

void
BScrollBar::MouseUp(BPoint where)
{
	if (fPressed == Part::kNone)
		return;
	fPressed = Part::kNone;
	Invalidate();
}

void
BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what != B_MOUSE_WHEEL_CHANGED) {
		BView::MessageReceived(message);
		return;
	}
	float delta = 0;
	const char* field = fOrientation == B_VERTICAL ? "be:wheel_delta_y" : "be:wheel_delta_x";
	if (message->FindFloat(field, &delta) == B_OK && delta != 0)
		SetValue(fValue + delta * kWheelSteps * fSmallStep);
}
