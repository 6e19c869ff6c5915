// A row of menu titles at the top of a window. Pressing a title opens its
// menu: release over an item to pick it, or release on the title and click
// the item. It is the window's key menu bar: Ctrl with an item's shortcut
// invokes the item after the window's MenusBeginning.
#pragma once

#include <memory>
#include <vector>

#include <interface/Menu.h>

class MenuOpener;

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
	    uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	    menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	// The height of the items; the width stays the bar's own when wider.
	void GetPreferredSize(float* width, float* height) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void MessageReceived(BMessage* message) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void WindowActivated(bool active) override;
	bool ShortcutKey(uint32 key, uint32 modifiers) override;

	// Opens the menu of the item at index, as a click on its title would.
	void OpenMenu(int32 index);
	// Opens it with its first item highlighted, for the keyboard.
	void OpenMenuByKeyboard(int32 index);
	// F10 opens the first menu (or closes the open one); Alt with a title's
	// access letter opens that menu. True when the key was one of those,
	// also when no title answers to the letter: such keys are never text.
	bool MenuKey(char byte, int32 key, uint32 modifiers);
	// The title a letter opens, or -1: each title answers to its first
	// letter or digit that no title before it took.
	int32 IndexForAccessLetter(char letter) const;
	// Underlines each title's access letter, or no longer.
	void ShowAccessLetters(bool show);
	bool AccessLettersShown() const { return fAccessLettersShown; }
	bool IsMenuOpen() const;
	// The window the open menu shows in, or null.
	BWindow* OpenMenuWindow() const;

protected:
	void ItemsChanged() override;

private:
	int32 ItemIndexAt(BPoint where) const;
	// The next title with an enabled menu in the direction, from index.
	int32 NextMenuIndex(int32 index, int32 direction) const;
	void MoveToMenu(int32 direction);
	void CloseMenu();
	// The byte offset of each title's access letter in its label, -1 for
	// a title without one.
	std::vector<int32> AccessLetterOffsets() const;
	void _MarkAccessLetters();

	std::unique_ptr<MenuOpener> fOpener;
	bool fPressing = false;
	bool fResizeToFit;
	bool fAccessLettersShown = false;
};
