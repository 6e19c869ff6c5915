/*
 * Turns clicks, pointer moves, arrow keys, access letters and shortcuts into opening, closing and
 * switching the menus of a row of titles. A single MenuOpener serves the whole bar, and its tag is
 * the index of the title it was opened for, which the handlers compare to tell that title from the
 * others. Switching closes one menu before it opens the next, and closing also clears the
 * highlight. News from the opener arrives in MessageReceived.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/MenuOpener.h>
#include <interface/MenuWindow.h>
#include <interface/Window.h>

BMenuBar::BMenuBar(
    BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(name, layout)
    , fOpener(std::make_unique<MenuOpener>(this))
    , fResizeToFit(resizeToFit)
{
	SetResizingMode(resizingMode);
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
	// The frame has to be applied before this, because the preferred width is never less than the
	// present one.
	if (resizeToFit)
		ResizeToPreferred();
}

BMenuBar::~BMenuBar() = default;

void
BMenuBar::GetPreferredSize(float* width, float* height)
{
	float w = 0;
	BMenu::GetPreferredSize(&w, height);
	// Items that need 120 leave a bar of 300 at 300; items that need 400 widen it to 400.
	if (width != nullptr)
		*width = std::max(w, Bounds().Width());
}

void
BMenuBar::ItemsChanged()
{
	if (fResizeToFit)
		ResizeToPreferred();
	// A change to one title can free or take a letter and so shift those of the titles after it.
	// The marks of all titles are worked out again.
	_MarkAccessLetters();
}

void
BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	ItemsChanged();
	// The first bar attached becomes the key menu bar; a later one doesn't displace it.
	if (Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
}

void
BMenuBar::DetachedFromWindow()
{
	fOpener->Close();
	// Only the bar that holds the role gives it up, so removing a second bar leaves the first in
	// charge.
	if (Window() != nullptr && Window()->KeyMenuBar() == this)
		Window()->SetKeyMenuBar(nullptr);
}

BWindow*
BMenuBar::OpenMenuWindow() const
{
	return fOpener->OpenWindow();
}

bool
BMenuBar::IsMenuOpen() const
{
	return fOpener->IsOpen();
}

int32
BMenuBar::ItemIndexAt(BPoint where) const
{
	if (!Bounds().Contains(where))
		return -1;
	for (int32 i = 0; i < CountItems(); i++) {
		// Disabled titles are found as well, unlike in ChoosableIndexAt; OpenMenu turns them away.
		if (ItemAt(i)->Frame().Contains(where))
			return i;
	}
	return -1;
}

void
BMenuBar::OpenMenu(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
		return;
	BRect frame = item->Frame();
	SetHighlightedIndex(index);
	// The menu hangs from the item's left edge, but one pixel below the bar's bottom rather than
	// the item's. The index becomes the opener's tag.
	fOpener->Open(item->Submenu(), ConvertToScreen(BPoint(frame.left, Bounds().bottom + 1)), index);
}

void
BMenuBar::OpenMenuByKeyboard(int32 index)
{
	OpenMenu(index);
	// OpenMenu refuses a disabled title or one without a submenu, and then there is no menu to
	// send the key to.
	if (!fOpener->IsOpen())
		return;
	const char down[] = { B_DOWN_ARROW };
	fOpener->ForwardKey(down, 1);
}

int32
BMenuBar::NextMenuIndex(int32 index, int32 direction) const
{
	int32 count = CountItems();
	for (int32 step = 0; step < count; step++) {
		// With 3 titles, right from 2 gives (2 + 1 + 3) % 3 = 0. Starting from -1 to the right
		// also gives 0, which is how F10 finds the first menu. The starting title is tried last,
		// so a lone enabled menu finds itself.
		index = (index + direction + count) % count;
		BMenuItem* item = ItemAt(index);
		if (item->Submenu() != nullptr && item->IsEnabled())
			return index;
	}
	return -1;
}

void
BMenuBar::MoveToMenu(int32 direction)
{
	// The tag is read while the menu is still open, and the menu is closed only once there is
	// another to show.
	int32 index = NextMenuIndex(fOpener->Tag(), direction);
	if (index < 0)
		return;
	CloseMenu();
	OpenMenuByKeyboard(index);
}

std::vector<int32>
BMenuBar::AccessLetterOffsets() const
{
	std::vector<int32> offsets;
	std::string taken;
	// For File, Edit and Format the offsets are 0, 0 and 1: "f" and "e" go to the first two, so
	// Format falls back to its "o". Letters are taken in lower case, so case makes no difference.
	for (int32 i = 0; i < CountItems(); i++) {
		const char* label = ItemAt(i)->Label();
		int32 offset = -1;
		for (const char* c = label; *c != '\0' && offset < 0; c++) {
			// Only plain ASCII: a byte of a longer UTF-8 character is no letter.
			uint8 byte = uint8(*c);
			if (byte < 0x80 && std::isalnum(byte)
			    && taken.find(char(std::tolower(byte))) == std::string::npos)
				offset = int32(c - label);
		}
		if (offset >= 0)
			taken += char(std::tolower(uint8(label[offset])));
		// Titles without a letter get their -1 entry too, which keeps positions in the result
		// equal to item indices.
		offsets.push_back(offset);
	}
	return offsets;
}

int32
BMenuBar::IndexForAccessLetter(char letter) const
{
	char wanted = char(std::tolower(uint8(letter)));
	std::vector<int32> offsets = AccessLetterOffsets();
	for (int32 i = 0; i < int32(offsets.size()); i++) {
		if (offsets[size_t(i)] >= 0
		    && std::tolower(uint8(ItemAt(i)->Label()[offsets[size_t(i)]])) == wanted)
			return i;
	}
	return -1;
}

void
BMenuBar::ShowAccessLetters(bool show)
{
	if (show == fAccessLettersShown)
		return;
	fAccessLettersShown = show;
	_MarkAccessLetters();
	Invalidate();
}

void
BMenuBar::_MarkAccessLetters()
{
	std::vector<int32> offsets = AccessLetterOffsets();
	for (int32 i = 0; i < int32(offsets.size()); i++)
		ItemAt(i)->SetAccessMark(fAccessLettersShown ? offsets[size_t(i)] : -1);
}

bool
BMenuBar::MenuKey(char byte, int32 key, uint32 modifiers)
{
	constexpr uint32 kHeld = B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY;
	// F10 with Shift, Command or Option held isn't the menu key and goes on to the access letter
	// test.
	if (uint8(byte) == B_FUNCTION_KEY && key == B_F10_KEY && (modifiers & kHeld) == 0) {
		int32 first = NextMenuIndex(-1, 1);
		if (fOpener->IsOpen())
			CloseMenu();
		else if (first >= 0)
			OpenMenuByKeyboard(first);
		return true;
	}
	if (!IsMenuAccessKey(byte, modifiers))
		return false;
	int32 index = IndexForAccessLetter(byte);
	// The letter of the title that is already open leaves its menu alone instead of closing and
	// reopening it.
	if (index >= 0 && !(fOpener->IsOpen() && fOpener->Tag() == index)) {
		CloseMenu();
		OpenMenuByKeyboard(index);
	}
	return true;
}

void
BMenuBar::CloseMenu()
{
	fOpener->Close();
	SetHighlightedIndex(-1);
}

void
BMenuBar::MessageReceived(BMessage* message)
{
	if (message->what == kMsgMenuOpenerKey) {
		std::string bytes = message->GetString("bytes", "");
		if (!fOpener->IsOpen() || bytes.size() != 1)
			return;
		// Access keys come before the arrows, so a letter can switch menus while one is open.
		if (MenuKey(bytes[0], message->GetInt32("key", 0), message->GetInt32("modifiers", 0)))
			return;
		if (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)
			MoveToMenu(bytes[0] == B_RIGHT_ARROW ? 1 : -1);
		return;
	}
	if (fOpener->HandleMessage(message)) {
		// Handling a message doesn't always end the menu, so the title stays highlighted until the
		// opener is really closed.
		if (!fOpener->IsOpen())
			SetHighlightedIndex(-1);
		return;
	}
	BMenu::MessageReceived(message);
}

void
BMenuBar::MouseDown(BPoint where)
{
	int32 index = ItemIndexAt(where);
	// Both are read before CloseMenu, since the test below is about the state at the moment of the
	// click.
	bool wasOpen = fOpener->IsOpen();
	int32 openIndex = fOpener->Tag();
	if (wasOpen)
		CloseMenu();
	// A second click on the open title only closes it; a click elsewhere in
	// the window (heard through the event mask) only closes the menu.
	if (index < 0 || (wasOpen && index == openIndex))
		return;
	fPressing = true;
	OpenMenu(index);
}

void
BMenuBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fOpener->IsOpen())
		return;
	int32 index = ItemIndexAt(where);
	if (index >= 0 && index != fOpener->Tag() && ItemAt(index)->Submenu() != nullptr) {
		CloseMenu();
		OpenMenu(index);
		return;
	}
	fOpener->ForwardPointer(where, MenuOpener::PointerEvent::kMoved);
}

void
BMenuBar::MouseUp(BPoint where)
{
	bool pressing = fPressing;
	// Cleared before any return, so a press counts for one release only.
	fPressing = false;
	if (!fOpener->IsOpen() || !pressing)
		return;
	// Released on the title: the menu stays open for a click.
	if (ItemIndexAt(where) == fOpener->Tag())
		return;
	fOpener->ForwardPointer(where, MenuOpener::PointerEvent::kReleased);
}

void
BMenuBar::KeyDown(const char* bytes, int32 numBytes)
{
	if (!fOpener->IsOpen()) {
		BMenu::KeyDown(bytes, numBytes);
		return;
	}
	if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)) {
		MoveToMenu(bytes[0] == B_RIGHT_ARROW ? 1 : -1);
		return;
	}
	fOpener->ForwardKey(bytes, numBytes);
}

void
BMenuBar::WindowActivated(bool active)
{
	if (!active && fOpener->IsOpen())
		fOpener->OwnerDeactivated();
	// Alt+Tab away: the release of Alt goes to the other window.
	if (!active)
		ShowAccessLetters(false);
}

bool
BMenuBar::ShortcutKey(uint32 key, uint32 modifiers)
{
	BMenuItem* item = _FindShortcut(key, modifiers);
	if (item == nullptr)
		return false;
	CloseMenu();
	// The window sets the items' states before any of them is acted on.
	Window()->MenusBeginning();
	// Read only now, because MenusBeginning may have just changed it.
	bool enabled = item->IsEnabled();
	BMenu* menu = item->Menu();
	if (enabled && menu != nullptr && menu->IsRadioMode())
		item->SetMarked(true);
	if (enabled)
		item->Invoke();
	// Reached for a disabled item too, so the two calls stay paired. The key still counts as used.
	Window()->MenusEnded();
	return true;
}
