/*
 * Draws the box and label from the control's current state and turns a finished click or a Space
 * into a toggle. The mouse methods pass the press to the tracking calls, and MouseUp acts only
 * when EndTracking returns true. Mouse and keyboard both end in Toggle.
 */
#include <algorithm>
#include <cmath>

#include <interface/CheckBox.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/TextMetrics.h>

namespace {

constexpr float kBoxSize = 12;
constexpr float kLabelGap = 5;

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{ }

BRect
BCheckBox::BoxFrame() const
{
	BRect bounds = Bounds();
	// In a view 18 rows tall Height() is 17, so the top is floor((17 - 11) / 2) = 3 and the box
	// covers rows 3 to 14.
	float top = bounds.top + std::floor((bounds.Height() - (kBoxSize - 1)) / 2);
	return BRect(bounds.left + 1, top, bounds.left + kBoxSize, top + kBoxSize - 1);
}

void
BCheckBox::Draw(BRect updateRect)
{
	BRect box = BoxFrame();
	uint32 flags = Value() != B_CONTROL_OFF ? uint32(ControlLook::kChecked) : 0;
	if (!IsEnabled())
		flags |= ControlLook::kDisabled;
	if (IsFocus())
		flags |= ControlLook::kFocused;
	if (IsPressedInside())
		flags |= ControlLook::kPressed;
	{
		LookCanvas canvas(this, box);
		ControlLook::DrawCheckBox(canvas.Paint(), box, flags);
	}
	font_height height;
	GetFontHeight(&height);
	rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
	SetHighColor(IsEnabled() ? text : tint_color(text, B_LIGHTEN_1_TINT));
	SetDrawingMode(B_OP_OVER);
	DrawString(Label(), BPoint(box.right + kLabelGap, CenteredBaseline(Bounds(), height)));
	SetDrawingMode(B_OP_COPY);
}

void
BCheckBox::Toggle()
{
	// The value changes first, so code that Invoke reaches finds the new one.
	SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
	Invoke();
}

void
BCheckBox::MouseDown(BPoint where)
{
	if (IsEnabled())
		StartTracking();
}

void
BCheckBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	TrackPointer(where);
}

void
BCheckBox::MouseUp(BPoint where)
{
	if (EndTracking(where))
		Toggle();
}

void
BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	// Space on a disabled box isn't consumed here; it goes on to BControl like other keys.
	if (numBytes == 1 && bytes[0] == B_SPACE && IsEnabled()) {
		Toggle();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	float textHeight = LineHeight(fh);
	// A 40 pixel label gives 1 + 12 + 5 + 40 + 1 = 59. Either pointer may be null if the caller
	// wants just one size.
	if (width != nullptr)
		*width = 1 + kBoxSize + kLabelGap + std::ceil(StringWidth(Label())) + 1;
	if (height != nullptr)
		*height = std::max(textHeight, kBoxSize) + 1;
}
