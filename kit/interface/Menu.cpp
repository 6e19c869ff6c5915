/*
 * Keeps an ordered list of items and derives their frames, the menu's size and the shortcut search
 * from it. Adding or removing an item drops the cached layout, and the next size query or Draw
 * computes it again. Pointer and key input is turned into an item index; inside a MenuWindow the
 * choice is passed to that window, elsewhere the item is invoked here. Searches go down through
 * each item's submenu, while enabled state and owner view are found by climbing through the
 * superitems.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>

namespace {

// A column has a dark frame and a one-pixel bevel inside it.
constexpr float kColumnBorder = 2;
constexpr float kMinColumnWidth = 60;
// A row leaves room for its top and bottom lines.
constexpr float kRowLeft = 2;
constexpr float kRowBorder = 1;

} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_NONE, B_WILL_DRAW)
    , fLayout(layout)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
}

BMenu::~BMenu()
{
	for (BMenuItem* item : fItems) {
		// The link is cleared first, so an item being destroyed no longer names this
		// half-destroyed menu.
		item->_SetMenu(nullptr);
		delete item;
	}
}

bool
BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool
BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item belongs to one menu at a time. On a false return nothing has changed and the caller
	// still owns the item.
	if (item == nullptr || item->Menu() != nullptr)
		return false;
	if (index < 0 || index > CountItems())
		index = CountItems();
	fItems.insert(fItems.begin() + index, item);
	item->_SetMenu(this);
	// The highlight stays on its item: with 2 highlighted, an insert at 1 makes it 3 and an insert
	// at 3 leaves it. No highlight is -1, which is below any valid index.
	if (fHighlighted >= index)
		fHighlighted++;
	// An item that arrives already marked goes through the radio and label rules at once, so a
	// radio menu doesn't end up with two marks.
	if (item->IsMarked())
		_ItemMarked(item);
	_ItemChanged(item);
	return true;
}

bool
BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool
BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->Superitem() != nullptr)
		return false;
	return AddItem(new BMenuItem(submenu), index);
}

bool
BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

BMenuItem*
BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[size_t(index)];
	fItems.erase(fItems.begin() + index);
	item->_SetMenu(nullptr);
	// Removing 1 while 3 is highlighted makes the highlight 2; removing the highlighted item
	// itself clears it.
	if (fHighlighted == index)
		fHighlighted = -1;
	else if (fHighlighted > index)
		fHighlighted--;
	_ItemChanged(nullptr);
	return item;
}

bool
BMenu::RemoveItem(BMenuItem* item)
{
	// An item of another menu has index -1 here, which the index version refuses. After a true
	// return the caller owns the item.
	return RemoveItem(IndexOf(item)) != nullptr;
}

bool
BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	// From the last one, so that no item is moved up count times.
	for (int32 i = index + count - 1; i >= index; i--) {
		BMenuItem* item = RemoveItem(i);
		// Without deleteItems the items are only detached. No pointers are returned, so a caller
		// who wants to delete or reuse them must have kept its own.
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem*
BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)];
}

BMenu*
BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32
BMenu::IndexOf(const BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : int32(found - fItems.begin());
}

int32
BMenu::IndexOf(const BMenu* submenu) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (submenu != nullptr && fItems[size_t(i)]->Submenu() == submenu)
			return i;
	}
	return -1;
}

BMenuItem*
BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		// An item's own label is tested before its submenu is entered, so a title that matches
		// hides an equal label beneath it.
		if (!item->IsSeparator() && strcmp(item->Label(), label) == 0)
			return item;
		if (item->Submenu() != nullptr)
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
	}
	return nullptr;
}

BMenuItem*
BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// An item without a message has no command to compare; its submenu is still searched.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr)
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
	}
	return nullptr;
}

BMenuItem*
BMenu::FindMarked() const
{
	return ItemAt(FindMarkedIndex());
}

int32
BMenu::FindMarkedIndex() const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[size_t(i)]->IsMarked())
			return i;
	}
	return -1;
}

status_t
BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		// A failure doesn't stop the loop. The remaining items still get the target, and the last
		// error is the one returned.
		if (status != B_OK)
			result = status;
	}
	return result;
}

status_t
BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(messenger);
	return B_OK;
}

void
BMenu::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate();
	// The state also shows outside this view: in the item that opens the menu, and in the owner
	// view of the whole tree.
	if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr)
		fSuperitem->Menu()->_ItemChanged(fSuperitem);
	if (BView* owner = _OwnerView())
		owner->Invalidate();
}

bool
BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	BMenu* super = Supermenu();
	return super == nullptr || super->IsEnabled();
}

void
BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	if (!on)
		fLabelFromMarked = false;
}

void
BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	if (!on)
		return;
	// A label can follow only a single mark, so radio mode comes on as well. An existing mark is
	// applied at once, which makes a repeated call useful: BMenuField calls this again after
	// wrapping the menu in its item.
	fRadioMode = true;
	if (BMenuItem* marked = FindMarked())
		_ItemMarked(marked);
}

BMenu*
BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

BView*
BMenu::_OwnerView() const
{
	const BMenu* top = this;
	// Only the topmost menu's owner counts. Without one, the top menu stands in for it if it is
	// itself in a window; a tree that is neither owned nor in a window gives null.
	while (top->Supermenu() != nullptr)
		top = top->Supermenu();
	if (top->fOwnerView != nullptr)
		return top->fOwnerView;
	if (top->Window() != nullptr)
		return const_cast<BMenu*>(top);
	return nullptr;
}

void
BMenu::_ItemChanged(BMenuItem* item)
{
	// The flag must fall before ItemsChanged runs: BMenuBar's override asks for the preferred size
	// there, and would otherwise get the old one.
	fLayoutValid = false;
	Invalidate();
	if (fOwnerView != nullptr)
		fOwnerView->Invalidate();
	ItemsChanged();
}

void
BMenu::_ItemMarked(BMenuItem* item)
{
	if (fRadioMode) {
		for (BMenuItem* other : fItems) {
			if (other != item && other->IsMarked()) {
				other->_SetMarkedQuietly(false);
				Invalidate();
			}
		}
	}
	// Without a superitem there is no title to set, so a mark made that early has to be applied
	// again later.
	if (fLabelFromMarked && fSuperitem != nullptr)
		fSuperitem->SetLabel(item->Label());
	if (BView* owner = _OwnerView(); owner != nullptr && owner != this)
		owner->Invalidate();
}

BMenu*
BMenu::_CloneForDisplay() const
{
	BMenu* clone = new BMenu(Name(), fLayout);
	BFont font;
	GetFont(&font);
	clone->SetFont(&font);
	for (BMenuItem* item : fItems) {
		if (item->IsSeparator()) {
			clone->AddItem(new BSeparatorItem());
			continue;
		}
		uint32 modifiers = 0;
		char shortcut = item->Shortcut(&modifiers);
		// A submenu is cloned first and the new item built around it. That constructor is given
		// only the menu, so the label has to be copied separately below.
		BMenuItem* copy = item->Submenu() != nullptr
		    ? new BMenuItem(item->Submenu()->_CloneForDisplay())
		    : new BMenuItem(item->Label(), nullptr);
		copy->SetLabel(item->Label());
		copy->SetShortcut(shortcut, modifiers);
		copy->SetEnabled(item->IsEnabled());
		copy->_SetMarkedQuietly(item->IsMarked());
		// The clone's radio mode is off, so adding marked items unmarks none of the others and the
		// marks come over exactly as they are.
		clone->AddItem(copy);
	}
	return clone;
}

BRect
BMenu::_LayoutItems()
{
	if (fLayoutValid)
		return fContentSize;
	bool row = fLayout == B_ITEMS_IN_ROW;
	float width = 0;
	float height = 0;
	// The first pass finds the common size, which the second needs for the frames: a row adds up
	// widths and takes the tallest item, a column adds up heights and takes the widest.
	for (BMenuItem* item : fItems) {
		float w = 0, h = 0;
		item->GetContentSize(&w, &h);
		width = row ? width + w : std::max(width, w);
		height = row ? std::max(height, h) : height + h;
	}
	float position = row ? kRowLeft : kColumnBorder;
	if (!row)
		width = std::max(width, kMinColumnWidth);
	// Frames include both edges, hence the - 1. Column items of 40 by 15 and 80 by 15 get the
	// frames (2, 2, 81, 16) and (2, 17, 81, 31). Position ends at 32, and the content size is (0,
	// 0, 83, 33), which is 84 by 34 pixels with the borders.
	for (BMenuItem* item : fItems) {
		float w = 0, h = 0;
		item->GetContentSize(&w, &h);
		if (row) {
			item->_SetFrame(BRect(position, kRowBorder, position + w - 1, kRowBorder + height - 1));
			position += w;
		} else {
			item->_SetFrame(
			    BRect(kColumnBorder, position, kColumnBorder + width - 1, position + h - 1));
			position += h;
		}
	}
	if (row)
		fContentSize = BRect(0, 0, position + kRowLeft - 1, height + 2 * kRowBorder - 1);
	else
		fContentSize = BRect(0, 0, width + 2 * kColumnBorder - 1, position + kColumnBorder - 1);
	fLayoutValid = true;
	return fContentSize;
}

void
BMenu::GetPreferredSize(float* width, float* height)
{
	// Width() and Height() are one less than the pixel counts, the same measure that ResizeTo
	// takes.
	BRect size = _LayoutItems();
	if (width != nullptr)
		*width = size.Width();
	if (height != nullptr)
		*height = size.Height();
}

void
BMenu::ResizeToPreferred()
{
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void
BMenu::AttachedToWindow()
{
	SetLowColor(ViewColor());
	// A layout made before the view was attached is dropped, so the items are measured again in
	// this window.
	fLayoutValid = false;
}

void
BMenu::DrawFrame()
{
	BRect bounds = Bounds();
	if (fLayout == B_ITEMS_IN_ROW) {
		SetHighColor(kLookWhite);
		StrokeLine(bounds.LeftTop(), bounds.RightTop());
		SetHighColor(kLookNextLine);
		StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
		return;
	}
	SetHighColor(kLookNextLine);
	StrokeRect(bounds);
	BRect inner = bounds.InsetByCopy(1, 1);
	SetHighColor(kLookWhite);
	StrokeLine(inner.LeftTop(), inner.RightTop());
	StrokeLine(inner.LeftTop(), inner.LeftBottom());
	// Stroked last, so the two inner corners shared with the white lines take this colour.
	SetHighColor(kLookTopLine);
	StrokeLine(inner.LeftBottom(), inner.RightBottom());
	StrokeLine(inner.RightTop(), inner.RightBottom());
}

void
BMenu::Draw(BRect updateRect)
{
	// The intersection test below needs current frames.
	_LayoutItems();
	SetHighColor(ViewColor());
	FillRect(Bounds());
	DrawFrame();
	for (int32 i = 0; i < CountItems(); i++) {
		BMenuItem* item = fItems[size_t(i)];
		if (item->Frame().Intersects(updateRect))
			item->Draw(i == fHighlighted ? BMenuItem::Highlight::kOn : BMenuItem::Highlight::kOff);
	}
}

bool
BMenu::IsChoosable(int32 index) const
{
	// ItemAt gives null for -1, so "no highlight" counts as not choosable and callers needn't test
	// for it.
	BMenuItem* item = ItemAt(index);
	return item != nullptr && !item->IsSeparator() && item->IsEnabled();
}

int32
BMenu::ChoosableIndexAt(BPoint where) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		// The first frame that holds the point decides. A separator or disabled item there gives
		// -1, not a neighbour.
		if (fItems[size_t(i)]->Frame().Contains(where))
			return IsChoosable(i) ? i : -1;
	}
	return -1;
}

void
BMenu::SetHighlightedIndex(int32 index)
{
	if (index == fHighlighted)
		return;
	// Just the old and the new row are redrawn; when either index is -1, its half is skipped.
	if (BMenuItem* old = ItemAt(fHighlighted))
		Invalidate(old->Frame());
	fHighlighted = index;
	if (BMenuItem* item = ItemAt(fHighlighted))
		Invalidate(item->Frame());
}

void
BMenu::ChooseIndex(int32 index)
{
	if (!IsChoosable(index))
		return;
	// The window shows a copy whose items carry no messages, so it is told the index rather than
	// having the item invoked here.
	if (MenuWindow* window = dynamic_cast<MenuWindow*>(Window())) {
		window->Choose(index);
		return;
	}
	BMenuItem* item = ItemAt(index);
	// The mark is already set when the message goes out.
	if (fRadioMode)
		item->SetMarked(true);
	item->Invoke();
}

void
BMenu::MoveHighlight(int32 direction)
{
	int32 count = CountItems();
	if (count == 0)
		return;
	int32 index = fHighlighted;
	for (int32 step = 0; step < count; step++) {
		// Wraps at both ends: with 5 items, down from 4 gives (4 + 1 + 5) % 5 = 0 and up from 0
		// gives 4. Without a highlight, down starts at the first item and up at the last. After
		// count steps with nothing choosable the highlight stays as it was.
		index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
		if (IsChoosable(index)) {
			SetHighlightedIndex(index);
			if (MenuWindow* window = dynamic_cast<MenuWindow*>(Window()))
				window->ShowItem(index);
			return;
		}
	}
}

void
BMenu::MouseDown(BPoint where)
{
	fPressed = true;
	SetHighlightedIndex(ChoosableIndexAt(where));
}

void
BMenu::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	// A menu window does its own tracking, in screen coordinates. In an ordinary window the
	// highlight follows the pointer only while the button is down.
	if (MenuWindow* window = dynamic_cast<MenuWindow*>(Window()))
		window->PointerMoved(ConvertToScreen(where));
	else if (fPressed)
		SetHighlightedIndex(ChoosableIndexAt(where));
}

void
BMenu::MouseUp(BPoint where)
{
	fPressed = false;
	if (MenuWindow* window = dynamic_cast<MenuWindow*>(Window())) {
		window->PointerReleased(ConvertToScreen(where));
		return;
	}
	int32 index = ChoosableIndexAt(where);
	SetHighlightedIndex(-1);
	if (index >= 0)
		ChooseIndex(index);
}

void
BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	MenuWindow* window = dynamic_cast<MenuWindow*>(Window());
	switch (bytes[0]) {
	case B_UP_ARROW:
		MoveHighlight(-1);
		break;
	case B_DOWN_ARROW:
		MoveHighlight(1);
		break;
	case B_ENTER:
	case B_SPACE:
		// With nothing highlighted this passes -1, which is refused as not choosable.
		ChooseIndex(fHighlighted);
		break;
	case B_ESCAPE:
		if (window != nullptr)
			window->Cancel();
		else
			SetHighlightedIndex(-1);
		break;
	default:
		BView::KeyDown(bytes, numBytes);
		break;
	}
}

BMenuItem*
BMenu::_FindShortcut(uint32 key, uint32 modifiers) const
{
	// Case is folded on both sides, so 'N' (78) and 'n' (110) both compare as 110. Disabled items
	// are returned too, so the caller must test IsEnabled before acting.
	key = uint32(std::tolower(int(key & 0xff)));
	for (BMenuItem* item : fItems) {
		uint32 itemModifiers = 0;
		char shortcut = item->Shortcut(&itemModifiers);
		if (shortcut != 0 && uint32(std::tolower(uint8(shortcut))) == key
		    && BMenuItem::ExtraModifiers(itemModifiers) == BMenuItem::ExtraModifiers(modifiers))
			return item;
		if (item->Submenu() != nullptr)
			if (BMenuItem* found = item->Submenu()->_FindShortcut(key, modifiers))
				return found;
	}
	return nullptr;
}
