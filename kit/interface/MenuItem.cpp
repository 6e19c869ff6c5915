/*
 * Holds a menu entry's label, state, shortcut and submenu, and measures and draws the entry in its
 * menu's view. The setters here store the new value first and then tell the menu through
 * _ItemChanged, if the item is in one. GetContentSize and Draw share the padding constants below,
 * so the room the first reserves is where the second puts the mark, shortcut and arrow. Invoke
 * checks the enabled state and leaves the sending to BInvoker, with InvokeTarget supplying the
 * default target. Separators use the same hooks with a fixed height and no text.
 */
#include <cctype>
#include <cmath>

#include <app/Looper.h>
#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/LookCanvas.h>
#include <interface/Menu.h>
#include <interface/MenuItem.h>
#include <interface/TextLayout.h>
#include <interface/TextMetrics.h>

namespace {

// Column items: room for the mark on the left, padding on the right, a
// gap before the shortcut and room for a submenu's arrow.
constexpr float kMarkRoom = 18;
constexpr float kRightPadding = 10;
constexpr float kShortcutGap = 24;
constexpr float kArrowRoom = 14;
// Row items (a bar): padding on both sides.
constexpr float kRowPadding = 8;
constexpr float kVerticalPadding = 5;

} // namespace

// Keeps Shift and Option and drops the other bits. A B_COMMAND_KEY passed by the caller makes no
// difference, as SetShortcut adds it back itself.
uint32
BMenuItem::ExtraModifiers(uint32 modifiers)
{
	return modifiers & (B_SHIFT_KEY | B_OPTION_KEY);
}

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
{
	SetShortcut(shortcut, modifiers);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr)
    , fSubmenu(submenu)
{
	// A null submenu is accepted and leaves the label empty. The back link lets the submenu find
	// the item it hangs from.
	if (submenu != nullptr) {
		fLabel = submenu->Name();
		submenu->_SetSuperitem(this);
	}
}

BMenuItem::~BMenuItem() { delete fSubmenu; }

void
BMenuItem::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	// An unchanged label ends here, so neither the menu nor the owner view is told.
	if (text == fLabel)
		return;
	fLabel = text;
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this);
	// A bar or menu field showing this title draws it anew.
	if (BView* owner = fSubmenu != nullptr ? fSubmenu->_OwnerView() : nullptr)
		owner->Invalidate();
}

void
BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this);
}

bool
BMenuItem::IsEnabled() const
{
	// The item's own flag, its submenu and the menu holding it must agree. Disabling a menu does
	// not alter fEnabled, so items regain their own state when the menu is enabled again.
	if (!fEnabled)
		return false;
	if (fSubmenu != nullptr && !fSubmenu->IsEnabled())
		return false;
	return fMenu == nullptr || fMenu->IsEnabled();
}

void
BMenuItem::SetMarked(bool marked)
{
	if (marked == fMarked)
		return;
	fMarked = marked;
	if (fMenu == nullptr)
		return;
	// Unmarking skips _ItemMarked and leaves the other items as they are. fMarked is already set,
	// so the menu sees the new state in both calls.
	if (marked)
		fMenu->_ItemMarked(this);
	fMenu->_ItemChanged(this);
}

void
BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	// Without a key the modifiers are cleared too. 'q' with B_SHIFT_KEY stores Shift and Command,
	// which ShortcutLabel shows as Ctrl+Shift+Q.
	fModifiers = shortcut != 0 ? ExtraModifiers(modifiers) | B_COMMAND_KEY : 0;
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this);
}

char
BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

std::string
BMenuItem::ShortcutLabel() const
{
	if (fShortcut == 0)
		return std::string();
	std::string label = "Ctrl+";
	if (fModifiers & B_OPTION_KEY)
		label += "Alt+";
	if (fModifiers & B_SHIFT_KEY)
		label += "Shift+";
	// The cast to uint8 comes first because toupper is undefined for negative values, which a
	// plain char can hold.
	label += char(std::toupper(uint8(fShortcut)));
	return label;
}

BMessenger
BMenuItem::InvokeTarget() const
{
	if (HasTarget())
		return BInvoker::InvokeTarget();
	// An item outside a menu, or one whose owner view has no looper, gets an empty messenger
	// instead of a target.
	BView* owner = fMenu != nullptr ? fMenu->_OwnerView() : nullptr;
	if (owner == nullptr || owner->Looper() == nullptr)
		return BMessenger();
	return BMessenger(owner->Looper());
}

status_t
BMenuItem::Invoke(BMessage* message)
{
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	return BInvoker::Invoke(message);
}

void
BMenuItem::GetContentSize(float* width, float* height) const
{
	// Outside a menu there is no view font to ask, so be_plain_font is measured instead.
	BView* view = fMenu;
	font_height fh;
	if (view != nullptr)
		view->GetFontHeight(&fh);
	else
		be_plain_font->GetHeight(&fh);
	auto measure = [&](const std::string& text) {
		return std::ceil(view != nullptr ? view->StringWidth(text.c_str())
		                                 : be_plain_font->StringWidth(text.c_str()));
	};
	bool row = fMenu != nullptr && fMenu->Layout() == B_ITEMS_IN_ROW;
	float w = measure(fLabel);
	if (row) {
		w += 2 * kRowPadding;
	} else {
		// A label 60 wide with a shortcut 40 wide needs 60 + 18 + 10 + 24 + 40 = 152, and 14 more
		// with a submenu.
		w += kMarkRoom + kRightPadding;
		if (fShortcut != 0)
			w += kShortcutGap + measure(ShortcutLabel());
		if (fSubmenu != nullptr)
			w += kArrowRoom;
	}
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = LineHeight(fh) + kVerticalPadding;
}

void
BMenuItem::DrawAccessMark(BPoint start) const
{
	BFont font;
	fMenu->GetFont(&font);
	std::shared_ptr<const TextLayout> layout = font.Layout(fLabel.c_str(), int32(fLabel.size()));
	// One character: a letter or digit, a single byte.
	float y = std::floor(start.y) + 1;
	// The right end is pulled back by one because FillRect includes its edges: with start.x 0, a
	// span from 10.2 to 16.5 underlines pixels 10 to 16.
	for (auto [left, right] : layout->Spans(fAccessMark, fAccessMark + 1)) {
		float from = std::floor(start.x + left);
		float to = std::ceil(start.x + right) - 1;
		if (to >= from)
			fMenu->FillRect(BRect(from, y, to, y));
	}
}

void
BMenuItem::Draw(Highlight highlight)
{
	BMenu* menu = fMenu;
	if (menu == nullptr)
		return;
	BRect frame = fFrame;
	bool highlighted = highlight == Highlight::kOn;
	if (highlighted) {
		LookCanvas canvas(menu, frame);
		ControlLook::DrawMenuItemHighlight(canvas.Paint(), frame);
	}
	rgb_color text
	    = ui_color(highlighted ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_MENU_ITEM_TEXT_COLOR);
	if (!IsEnabled())
		text = tint_color(ui_color(B_MENU_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
	font_height fh;
	menu->GetFontHeight(&fh);
	float baseline = CenteredBaseline(frame, fh);
	menu->SetHighColor(text);
	menu->SetDrawingMode(B_OP_OVER);
	bool row = menu->Layout() == B_ITEMS_IN_ROW;
	float labelX = frame.left + (row ? kRowPadding : kMarkRoom);
	menu->DrawString(fLabel.c_str(), BPoint(labelX, baseline));
	// SetLabel does not adjust the mark, so a shorter label can leave the offset past its end; it
	// is checked against the current text here.
	if (fAccessMark >= 0 && size_t(fAccessMark) < fLabel.size())
		DrawAccessMark(BPoint(labelX, baseline));
	if (!row && fShortcut != 0) {
		std::string shortcut = ShortcutLabel();
		float right = frame.right - kRightPadding - (fSubmenu != nullptr ? kArrowRoom : 0);
		float x = right - std::ceil(menu->StringWidth(shortcut.c_str()));
		menu->DrawString(shortcut.c_str(), BPoint(x, baseline));
	}
	menu->SetDrawingMode(B_OP_COPY);
	if (!row && fMarked) {
		// A tick: a short stroke down and a long one up, two pixels thick.
		float x = frame.left + 5;
		float y = baseline - 4;
		for (float d = 0; d < 2; d++) {
			menu->StrokeLine(BPoint(x, y - 1 + d), BPoint(x + 2, y + 1 + d));
			menu->StrokeLine(BPoint(x + 2, y + 1 + d), BPoint(x + 7, y - 6 + d));
		}
	}
	if (!row && fSubmenu != nullptr) {
		float x = frame.right - kArrowRoom + 4;
		float y = std::floor((frame.top + frame.bottom) / 2);
		BPoint arrow[3] = { BPoint(x, y - 4), BPoint(x + 4, y), BPoint(x, y + 4) };
		menu->SetHighColor(text);
		menu->FillPolygon(arrow, 3);
	}
}

BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
	// The qualified call is needed: this class overrides SetEnabled with an empty body, which also
	// keeps a separator from being enabled later.
	BMenuItem::SetEnabled(false);
}

void
BSeparatorItem::GetContentSize(float* width, float* height) const
{
	// A separator asks for no width of its own; Draw spans whatever frame the menu assigned.
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = 7;
}

void
BSeparatorItem::Draw(Highlight highlight)
{
	BMenu* menu = Menu();
	if (menu == nullptr)
		return;
	BRect frame = Frame();
	float y = std::floor((frame.top + frame.bottom) / 2);
	menu->SetHighColor(kLookTopLine);
	menu->StrokeLine(BPoint(frame.left + 1, y), BPoint(frame.right - 1, y));
	menu->SetHighColor(kLookWhite);
	menu->StrokeLine(BPoint(frame.left + 1, y + 1), BPoint(frame.right - 1, y + 1));
}
