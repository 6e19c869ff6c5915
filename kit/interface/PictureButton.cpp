/*
 * Shows one of four recorded pictures as a button's face, chosen at each Draw from the enabled
 * state, the held pointer and, for a two-state button, the value. The mouse methods only feed the
 * inherited tracking. A release that counts and the Space or Enter key both end in Invoke, which
 * flips a two-state value.
 */
#include <interface/InterfaceDefs.h>
#include <interface/PictureButton.h>

namespace {

// Null becomes an empty picture, which CurrentPicture treats as unset for the disabled faces.
BPicture
CopyOf(const BPicture* picture)
{
	return picture != nullptr ? *picture : BPicture();
}

} // namespace

BPictureButton::BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on,
    BMessage* message, uint32 behavior, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, nullptr, message, resizingMode, flags)
    , fEnabledOff(CopyOf(off))
    , fEnabledOn(CopyOf(on))
    , fBehavior(behavior)
{ }

void
BPictureButton::SetEnabledOff(BPicture* picture)
{
	fEnabledOff = CopyOf(picture);
	Invalidate();
}

void
BPictureButton::SetEnabledOn(BPicture* picture)
{
	fEnabledOn = CopyOf(picture);
	Invalidate();
}

void
BPictureButton::SetDisabledOff(BPicture* picture)
{
	fDisabledOff = CopyOf(picture);
	Invalidate();
}

void
BPictureButton::SetDisabledOn(BPicture* picture)
{
	fDisabledOn = CopyOf(picture);
	Invalidate();
}

bool
BPictureButton::IsPressed() const
{
	bool held = IsPressedInside();
	// Holding inverts the face to preview what Invoke will set: with the value on and the pointer
	// held, true != true gives the off face.
	if (fBehavior == B_TWO_STATE_BUTTON)
		return held != (Value() != B_CONTROL_OFF);
	return held;
}

const BPicture*
BPictureButton::CurrentPicture() const
{
	bool pressed = IsPressed();
	// The pressed state is kept in the fallback: a disabled two-state button that is on tries
	// fDisabledOn, then fEnabledOn.
	if (!IsEnabled()) {
		// A disabled face that was never set falls back to the enabled one.
		const BPicture& disabled = pressed ? fDisabledOn : fDisabledOff;
		if (!disabled.IsEmpty())
			return &disabled;
	}
	return pressed ? &fEnabledOn : &fEnabledOff;
}

void
BPictureButton::Draw(BRect updateRect)
{
	DrawPicture(CurrentPicture(), B_ORIGIN);
	if (IsFocus() && IsEnabled()) {
		// A line along the bottom shows the keyboard focus.
		BRect bounds = Bounds();
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
	}
}

void
BPictureButton::MouseDown(BPoint where)
{
	if (IsEnabled())
		StartTracking();
}

void
BPictureButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	TrackPointer(where);
}

void
BPictureButton::MouseUp(BPoint where)
{
	if (EndTracking(where))
		Invoke();
}

void
BPictureButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

status_t
BPictureButton::Invoke(BMessage* message)
{
	// The value changes first, so BControl::Invoke already runs with the new state.
	if (fBehavior == B_TWO_STATE_BUTTON)
		SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
	return BControl::Invoke(message);
}
