/*
 * Holds a control's label, value, enabled, focus and pressed state, and repaints only when one of
 * them really changes. A press runs StartTracking, then TrackPointer for each move, then
 * EndTracking; without a press the last two do nothing.
 */
#include <app/Looper.h>
#include <app/Message.h>
#include <interface/Control.h>
#include <interface/InterfaceDefs.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
}

BControl::~BControl() = default;

void
BControl::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	if (text == fLabel)
		return;
	fLabel = text;
	Invalidate();
}

void
BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void
BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// fEnabled is already false here; MakeFocus refuses only to gain focus when disabled, so
	// giving it up still works.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

void
BControl::MakeFocus(bool focus)
{
	if (focus && !fEnabled)
		return;
	// Read before the base class call, which changes what IsFocus() answers.
	bool changed = focus != IsFocus();
	BView::MakeFocus(focus);
	if (changed)
		Invalidate();
}

void
BControl::AttachedToWindow()
{
	BView::AttachedToWindow();
	SetLowColor(ViewColor());
}

BMessenger
BControl::InvokeTarget() const
{
	if (HasTarget() || Looper() == nullptr)
		return BInvoker::InvokeTarget();
	return BMessenger(Looper());
}

uint32
BControl::CurrentModifiers() const
{
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	if (current == nullptr)
		return 0;
	return uint32(current->GetInt32("modifiers", 0));
}

void
BControl::StartTracking()
{
	fTracking = true;
	fInside = true;
	Invalidate();
}

void
BControl::TrackPointer(BPoint where)
{
	// Moves that stay on one side of the edge cost no repaint.
	if (!fTracking || Bounds().Contains(where) == fInside)
		return;
	fInside = !fInside;
	Invalidate();
}

bool
BControl::EndTracking(BPoint where)
{
	if (!fTracking)
		return false;
	fTracking = false;
	fInside = false;
	Invalidate();
	// Judged by the release point, not fInside, so a release without a last move still counts
	// correctly.
	return Bounds().Contains(where);
}
