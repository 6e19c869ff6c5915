// A label and a button that opens a pop-up menu. The button shows its
// item's label: the menu's title, or the marked item's label when the menu
// takes its label from the marked item. Left of the divider is the label.
#pragma once

#include <memory>
#include <string>

#include <interface/View.h>

class BMenu;
class BMenuBar;
class BMenuItem;
class MenuOpener;

class BMenuField : public BView {
public:
	// The field takes the menu; its title is the menu's name.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	BMenu* Menu() const;
	// The item whose submenu is the menu: its label is what the button
	// shows (Menu()->Superitem() is the same item).
	BMenuItem* MenuItem() const { return fItem.get(); }
	// This kit's menu fields hold no bar; kept for callers that ask.
	BMenuBar* MenuBar() const { return nullptr; }

	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	void SetDivider(float x);
	float Divider() const { return fDivider; }
	void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// The button's rectangle in the field's coordinates.
	BRect ButtonFrame() const;
	bool IsMenuOpen() const;
	// The window the open menu shows in, or null.
	BWindow* OpenMenuWindow() const;
	void OpenMenu();

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;
	void WindowActivated(bool active) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	std::string FittedLabel(const char* text, float width) const;

	std::unique_ptr<BMenuItem> fItem;
	std::unique_ptr<MenuOpener> fOpener;
	std::string fLabel;
	float fDivider;
	bool fEnabled = true;
	bool fPressing = false;
};
