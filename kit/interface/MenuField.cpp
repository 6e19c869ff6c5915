/*
 * Shows a label beside a button whose title is the label of the item wrapped around the menu, and
 * opens that menu below the button through a MenuOpener. A menu whose label follows its mark
 * thereby changes the title. While the menu is open, keys go to the opener, and so does a release
 * outside the button if the press began on it. Draw reads the title, enabled state and open state
 * afresh, so changes to them end in Invalidate.
 */
#include <algorithm>
#include <cmath>

#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/Menu.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/MenuOpener.h>
#include <interface/TextMetrics.h>
#include <support/GraphemeBreaks.h>

namespace {

constexpr float kLabelGap = 5;
// The button's frame and bevel, the arrow and the room around the text.
constexpr float kButtonChrome = 3 + 10 + 3 + 6;
constexpr float kTextIndent = 4;

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fItem(std::make_unique<BMenuItem>(menu))
    , fOpener(std::make_unique<MenuOpener>(this))
    , fLabel(label != nullptr ? label : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	// Without a label the button gets the whole width. A label 41.3 wide gives 42 + 5 = 47.
	fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + kLabelGap;
	if (menu != nullptr) {
		menu->_SetOwnerView(this);
		// An item may have been marked before the menu had a superitem to name. Switching the mode
		// on again copies that item's label into the title.
		if (menu->IsLabelFromMarked())
			menu->SetLabelFromMarked(true);
	}
}

// Closed here, while the field's members all still exist.
BMenuField::~BMenuField() { fOpener->Close(); }

BMenu*
BMenuField::Menu() const
{
	return fItem->Submenu();
}

void
BMenuField::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	Invalidate();
}

void
BMenuField::SetDivider(float x)
{
	fDivider = std::floor(x);
	Invalidate();
}

void
BMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (!enabled)
		fOpener->Close();
	Invalidate();
}

BRect
BMenuField::ButtonFrame() const
{
	BRect bounds = Bounds();
	// A divider beyond the right edge makes this rectangle invalid, which Draw checks for.
	return BRect(bounds.left + fDivider, bounds.top, bounds.right, bounds.bottom);
}

BWindow*
BMenuField::OpenMenuWindow() const
{
	return fOpener->OpenWindow();
}

bool
BMenuField::IsMenuOpen() const
{
	return fOpener->IsOpen();
}

void
BMenuField::OpenMenu()
{
	if (!fEnabled || Menu() == nullptr)
		return;
	BRect button = ButtonFrame();
	// One pixel below the button. There is just one menu, so the tag is 0.
	fOpener->Open(Menu(), ConvertToScreen(BPoint(button.left, button.bottom + 1)), 0);
	Invalidate();
}

void
BMenuField::AttachedToWindow()
{
	SetLowColor(ViewColor());
}

std::string
BMenuField::FittedLabel(const char* text, float width) const
{
	std::string label = text;
	if (StringWidth(label.c_str()) <= width)
		return label;
	const std::string ellipsis = "\xE2\x80\xA6";
	// Whole clusters go, so a flag or a letter's marks are never split.
	std::vector<int32> breaks = GraphemeBreaks::Of(label.data(), int32(label.size()));
	// Cuts at the break before the last entry, then at earlier ones, measuring with the ellipsis
	// each time. If even the shortest cut doesn't fit, it is returned anyway, so the result can be
	// wider than asked.
	for (size_t i = breaks.size() - 1; i-- > 0;) {
		label.erase(size_t(breaks[i]));
		if (StringWidth((label + ellipsis).c_str()) <= width)
			break;
	}
	return label + ellipsis;
}

void
BMenuField::Draw(BRect updateRect)
{
	BRect button = ButtonFrame();
	BRect textArea = button;
	uint32 flags = fEnabled ? 0 : uint32(ControlLook::kDisabled);
	if (fOpener->IsOpen())
		flags |= ControlLook::kPressed;
	if (button.IsValid()) {
		// The canvas must go at the end of this block: its destructor copies the button to the
		// view and would cover text drawn earlier.
		LookCanvas canvas(this, button);
		textArea = ControlLook::DrawMenuFieldButton(canvas.Paint(), button, flags);
	}
	font_height height;
	GetFontHeight(&height);
	float baseline = CenteredBaseline(Bounds(), height);
	rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
	if (!fEnabled)
		text = tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
	SetHighColor(text);
	// Over mode leaves the button's face visible around the letters.
	SetDrawingMode(B_OP_OVER);
	if (!fLabel.empty() && fDivider > 0)
		DrawString(FittedLabel(fLabel.c_str(), fDivider - kLabelGap).c_str(),
		    BPoint(Bounds().left, baseline));
	std::string title = FittedLabel(fItem->Label(), textArea.Width() - kTextIndent);
	DrawString(title.c_str(), BPoint(textArea.left + kTextIndent, baseline));
	SetDrawingMode(B_OP_COPY);
	if (IsFocus() && fEnabled) {
		// The keyboard focus: a line under the title.
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		float width = std::ceil(StringWidth(title.c_str()));
		// Both ends of a line are drawn, so a title 40 wide runs from x to x + 39.
		StrokeLine(BPoint(textArea.left + kTextIndent, baseline + 2),
		    BPoint(textArea.left + kTextIndent + width - 1, baseline + 2));
	}
}

void
BMenuField::MouseDown(BPoint where)
{
	bool wasOpen = fOpener->IsOpen();
	// A press while the menu is open just closes it, wherever it lands. fPressing isn't set, so
	// the release that follows picks nothing.
	if (wasOpen) {
		fOpener->Close();
		return;
	}
	if (!fEnabled || !ButtonFrame().Contains(where))
		return;
	fPressing = true;
	OpenMenu();
}

void
BMenuField::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	fOpener->ForwardPointer(where, MenuOpener::PointerEvent::kMoved);
}

void
BMenuField::MouseUp(BPoint where)
{
	bool pressing = fPressing;
	// Cleared before the returns below, so an old press can't turn a later release into a choice.
	fPressing = false;
	if (!fOpener->IsOpen() || !pressing)
		return;
	// Released on the button: the menu stays open for a click.
	if (ButtonFrame().Contains(where))
		return;
	fOpener->ForwardPointer(where, MenuOpener::PointerEvent::kReleased);
}

void
BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (fOpener->IsOpen()) {
		fOpener->ForwardKey(bytes, numBytes);
		return;
	}
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
		OpenMenu();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void
BMenuField::MakeFocus(bool focus)
{
	// Compared before the base call, which changes what IsFocus answers.
	bool changed = focus != IsFocus();
	BView::MakeFocus(focus);
	if (changed)
		Invalidate();
}

void
BMenuField::MessageReceived(BMessage* message)
{
	if (fOpener->HandleMessage(message)) {
		// The menu may have closed or the title changed, and both show in the button.
		Invalidate();
		return;
	}
	BView::MessageReceived(message);
}

void
BMenuField::WindowActivated(bool active)
{
	if (!active)
		fOpener->OwnerDeactivated();
}

void
BMenuField::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	float widest = std::ceil(StringWidth(fItem->Label()));
	// Measuring every item leaves room for whichever is chosen later; the present title is
	// included because it may match none of them. With a divider of 47 and a widest text of 60,
	// the width is 47 + 60 + 22 = 129.
	if (BMenu* menu = Menu()) {
		for (int32 i = 0; i < menu->CountItems(); i++)
			widest = std::max(widest, std::ceil(StringWidth(menu->ItemAt(i)->Label())));
	}
	if (width != nullptr)
		*width = fDivider + widest + kButtonChrome;
	if (height != nullptr)
		*height = LineHeight(fh) + 6;
}
