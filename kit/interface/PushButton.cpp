/*
 * Draws and tracks a labelled button. Draw paints the face through ControlLook, then puts the
 * label and the focus underline on it with the view's own calls. A release that counts or a key
 * ends in Invoke. fDefault records the default state, and the window is told of it at once or on
 * attaching.
 */
#include <cmath>

#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/PushButton.h>
#include <interface/TextMetrics.h>
#include <interface/Window.h>

namespace {

// Covers both sides together, as Draw centres the label.
constexpr float kLabelPadding = 20;

} // namespace

PushButton::PushButton(
    BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode)
    : BControl(frame, name, label, message, resizingMode, B_WILL_DRAW | B_NAVIGABLE)
{ }

float
PushButton::LabelWidth(const BView* view, const char* label)
{
	return std::ceil(view->StringWidth(label)) + kLabelPadding;
}

void
PushButton::MakeDefault(bool isDefault)
{
	fDefault = isDefault;
	// Giving up the default clears the window's button only if it is still this one, so a button
	// that has taken over keeps its role.
	if (Window() != nullptr && isDefault)
		Window()->SetDefaultButton(this);
	else if (Window() != nullptr && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(nullptr);
	Invalidate();
}

void
PushButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// Before attaching there was no window to tell, so MakeDefault could only set the flag.
	if (fDefault)
		Window()->SetDefaultButton(this);
}

void
PushButton::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	uint32 flags = 0;
	if (fDefault)
		flags |= ControlLook::kDefault;
	if (!IsEnabled())
		flags |= ControlLook::kDisabled;
	if (IsPressedInside())
		flags |= ControlLook::kPressed;
	BRect face;
	{
		// The block destroys the canvas before the label is drawn over the face.
		LookCanvas canvas(this, bounds);
		face = ControlLook::DrawButton(canvas.Paint(), bounds, flags);
	}
	font_height height;
	GetFontHeight(&height);
	float width = std::ceil(StringWidth(Label()));
	// Width() is right minus left, hence the + 1: a face from 0 to 99 has 100 pixels, and a label
	// of 41 starts at floor(59 / 2) = 29.
	float x = std::floor(face.left + (face.Width() + 1 - width) / 2);
	float baseline = CenteredBaseline(face, height);
	rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
	SetHighColor(IsEnabled() ? text : tint_color(text, B_LIGHTEN_1_TINT));
	SetDrawingMode(B_OP_OVER);
	DrawString(Label(), BPoint(x, baseline));
	SetDrawingMode(B_OP_COPY);
	if (IsFocus()) {
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		StrokeLine(BPoint(x, baseline + 2), BPoint(x + width - 1, baseline + 2));
	}
}

void
PushButton::MouseDown(BPoint where)
{
	if (IsEnabled())
		StartTracking();
}

void
PushButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	TrackPointer(where);
}

void
PushButton::MouseUp(BPoint where)
{
	if (EndTracking(where))
		Invoke();
}

void
PushButton::KeyDown(const char* bytes, int32 numBytes)
{
	// A focused button takes Enter here whether or not it is the default.
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
PushButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr)
		*width = std::max(75.0f, LabelWidth(this, Label()));
	if (height != nullptr)
		*height = LineHeight(fh) + 10;
}
