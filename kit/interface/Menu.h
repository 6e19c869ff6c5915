// A list of menu items shown as a column (a menu that pops up) or a row (a
// bar). BMenu keeps the items, their layout, radio marking and the label
// that follows the marked item, and draws itself. Opening a menu in a
// window of its own and tracking the pointer there is MenuWindow's job;
// the views a menu hangs from (a bar, a menu field) start it.
#pragma once

#include <vector>

#include <app/Messenger.h>
#include <interface/View.h>

class BMenuItem;
class MenuWindow;

enum menu_layout {
	B_ITEMS_IN_ROW,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	// Deletes the items (and their submenus).
	~BMenu() override;

	// The menu takes the items. Out-of-range indices append.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Hands the item back to the caller, or null for a bad index.
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const { return int32(fItems.size()); }
	int32 IndexOf(const BMenuItem* item) const;
	int32 IndexOf(const BMenu* submenu) const;
	// Depth first through the submenus.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;

	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);

	virtual void SetEnabled(bool enabled);
	// False also while the menu above this one is disabled.
	bool IsEnabled() const;
	// Radio mode: marking one item unmarks the others. Switching it off also
	// stops the label from following the marked item.
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	// The superitem's label (the title a bar or menu field shows) becomes
	// the marked item's label.
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;
	menu_layout Layout() const { return fLayout; }

	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

	// The item under a point (view coordinates) that can be chosen, or -1.
	int32 ChoosableIndexAt(BPoint where) const;
	int32 HighlightedIndex() const { return fHighlighted; }
	void SetHighlightedIndex(int32 index);

	// Bookkeeping for items, menu fields and menu windows.
	void _ItemChanged(BMenuItem* item);
	void _ItemMarked(BMenuItem* item);
	void _SetSuperitem(BMenuItem* item) { fSuperitem = item; }
	// The view the menu tree hangs from (a bar, a menu field): items
	// without a target report to its window.
	void _SetOwnerView(BView* owner) { fOwnerView = owner; }
	BView* _OwnerView() const;
	// A copy of labels and states (no messages) for a menu window to show;
	// the copy's item indices are the original's.
	BMenu* _CloneForDisplay() const;
	// Lays the items out and returns the size they need.
	BRect _LayoutItems();
	// Shortcut search through this menu and its submenus.
	BMenuItem* _FindShortcut(uint32 key, uint32 modifiers) const;

protected:
	// After items were added, removed or relabelled.
	virtual void ItemsChanged() { }
	bool IsChoosable(int32 index) const;
	// Picks the highlighted item: in a menu window the window reports it;
	// in an ordinary window the item is invoked at once.
	virtual void ChooseIndex(int32 index);
	void MoveHighlight(int32 direction);

private:
	void DrawFrame();

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	BMenuItem* fSuperitem = nullptr;
	BView* fOwnerView = nullptr;
	bool fEnabled = true;
	bool fRadioMode = false;
	bool fLabelFromMarked = false;
	bool fLayoutValid = false;
	int32 fHighlighted = -1;
	bool fPressed = false;
	BRect fContentSize;
};
