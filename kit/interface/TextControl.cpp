/*
 * Joins a label and a text view into one control. The view does the editing and reports back
 * through Input: a user's edit goes from Modified() to UserModified(), which sends the
 * modification message, and a focus change redraws the frame that the control paints around the
 * field. fDivider sets the geometry: LayoutTextView() places the field from it, and Draw() puts
 * the label to its left and the frame to its right.
 */
#include <cmath>

#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/TextControl.h>
#include <interface/TextMetrics.h>
#include <interface/TextView.h>

namespace {

// The sunken frame is two pixels on each side.
constexpr float kFrameInset = 2;
constexpr float kLabelGap = 5;

} // namespace

// The field inside the control: it reports the user's changes and its
// focus to the control.
class BTextControl::Input : public BTextView {
public:
	Input(BRect frame, BTextControl* owner)
	    : BTextView(
	        frame, "_input_", frame.OffsetToCopy(0, 0), B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE)
	    , fOwner(owner)
	{ }

	void MakeFocus(bool focus) override
	{
		// Compared before the base call, which changes what IsFocus() returns. The control's
		// Draw() reads the field's focus, so its frame must be repainted when that changes.
		bool changed = focus != IsFocus();
		BTextView::MakeFocus(focus);
		if (changed)
			fOwner->Invalidate();
	}

protected:
	void Modified() override { fOwner->UserModified(); }

private:
	BTextControl* fOwner;
};

// The control itself gives up B_NAVIGABLE and the field carries it, so keyboard navigation stops
// once, at the field. A caller who leaves the flag out gets neither.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags & ~uint32(B_NAVIGABLE))
{
	const char* labelText = Label();
	// A label 41.3 pixels wide gives 42 + 5 = 47; without a label the box starts at the left edge.
	fDivider = labelText[0] != '\0' ? std::ceil(StringWidth(labelText)) + kLabelGap : 0;
	fTextView = new Input(BRect(0, 0, 10, 10), this);
	if ((flags & B_NAVIGABLE) == 0)
		fTextView->SetFlags(fTextView->Flags() & ~uint32(B_NAVIGABLE));
	fTextView->SetText(text);
	AddChild(fTextView);
	LayoutTextView();
}

BTextControl::~BTextControl() = default;

void
BTextControl::SetText(const char* text)
{
	fTextView->SetText(text);
}

const char*
BTextControl::Text() const
{
	return fTextView->Text();
}

void
BTextControl::SetModificationMessage(BMessage* message)
{
	fModificationMessage.reset(message);
}

void
BTextControl::UserModified()
{
	if (fModificationMessage != nullptr)
		Invoke(fModificationMessage.get());
}

void
BTextControl::SetDivider(float x)
{
	fDivider = std::floor(x);
	LayoutTextView();
	Invalidate();
}

// Fits the field inside the frame: divider 47 in bounds of 200 by 22 gives a field from (49, 2) to
// (198, 20). A control too small for that gets a field of zero width, not an inverted one.
void
BTextControl::LayoutTextView()
{
	BRect bounds = Bounds();
	BRect field(fDivider + kFrameInset, bounds.top + kFrameInset, bounds.right - kFrameInset,
	    bounds.bottom - kFrameInset);
	if (!field.IsValid())
		field.right = field.left, field.bottom = std::max(field.top, field.bottom);
	fTextView->MoveTo(field.LeftTop());
	fTextView->ResizeTo(field.Width(), field.Height());
}

void
BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	BControl::SetEnabled(enabled);
	fTextView->MakeEditable(enabled);
	// A disabled field also leaves keyboard navigation and gives up the focus, so keys no longer
	// go to it.
	uint32 textFlags = fTextView->Flags();
	fTextView->SetFlags(enabled ? textFlags | B_NAVIGABLE : textFlags & ~uint32(B_NAVIGABLE));
	if (!enabled && fTextView->IsFocus())
		fTextView->MakeFocus(false);
	fTextView->SetViewColor(
	    ui_color(enabled ? B_DOCUMENT_BACKGROUND_COLOR : B_PANEL_BACKGROUND_COLOR));
	fTextView->Invalidate();
}

void
BTextControl::MakeFocus(bool focus)
{
	// The field takes the focus for the control.
	fTextView->MakeFocus(focus);
}

void
BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	LayoutTextView();
}

void
BTextControl::FrameResized(float width, float height)
{
	LayoutTextView();
	Invalidate();
}

void
BTextControl::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	BRect box(fDivider, bounds.top, bounds.right, bounds.bottom);
	if (box.IsValid()) {
		uint32 flags = IsEnabled() ? 0 : uint32(ControlLook::kDisabled);
		if (fTextView->IsFocus())
			flags |= ControlLook::kFocused;
		LookCanvas canvas(this, box);
		ControlLook::DrawTextFieldFrame(canvas.Paint(), box, flags);
	}
	if (Label()[0] == '\0' || fDivider <= 0)
		return;
	font_height height;
	GetFontHeight(&height);
	rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
	SetHighColor(IsEnabled() ? text : tint_color(text, B_LIGHTEN_1_TINT));
	SetDrawingMode(B_OP_OVER);
	// The field's frame is in the control's coordinates, so this is the baseline the text view
	// finds for itself when both use the same font.
	DrawString(Label(), BPoint(bounds.left, CenteredBaseline(fTextView->Frame(), height)));
	SetDrawingMode(B_OP_COPY);
}

void
BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	// The field hands Enter up to here.
	if (numBytes == 1 && bytes[0] == B_ENTER && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr) {
		// Never less than the present width. With the divider at 47 and a text 80 wide it asks for
		// 47 + 4 + 80 + 4 = 135.
		float textWidth = std::ceil(fTextView->StringWidth(Text()));
		*width = std::max(Bounds().Width(), fDivider + 2 * kFrameInset + textWidth + 4);
	}
	if (height != nullptr)
		*height = LineHeight(fh) + 2 * kFrameInset + 2;
}
