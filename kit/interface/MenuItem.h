// One entry of a menu: a label with a message, a shortcut, enabled and
// marked state, or a submenu. The item knows how to lay out and draw itself
// in a menu; opening menus and tracking the mouse are BMenu's business.
#pragma once

#include <string>

#include <interface/Invoker.h>
#include <support/Rect.h>

class BMenu;

class BMenuItem : public BInvoker {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// The item takes ownership of the submenu; its label is the menu's name.
	explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }

	virtual void SetEnabled(bool enabled);
	// False also while the menu holding the item is disabled.
	bool IsEnabled() const;
	// In a radio-mode menu marking one item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }

	// The key goes with B_COMMAND_KEY and any extra modifiers given.
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;
	// "Ctrl+S", "Ctrl+Shift+Q", or "" without a shortcut.
	std::string ShortcutLabel() const;
	// The modifiers that tell shortcuts apart besides the command key.
	static uint32 ExtraModifiers(uint32 modifiers);

	// Underlines the character at this byte offset of the label (a menu
	// title's access letter); -1 for none.
	void SetAccessMark(int32 offset) { fAccessMark = offset; }

	BMenu* Submenu() const { return fSubmenu; }
	BMenu* Menu() const { return fMenu; }
	BRect Frame() const { return fFrame; }

	// The default target is the window of the view the menu hangs from.
	status_t Invoke(BMessage* message = nullptr) override;

	// Layout and drawing in the menu's coordinates, into the menu's view.
	enum class Highlight { kOff, kOn };
	virtual void GetContentSize(float* width, float* height) const;
	virtual void Draw(Highlight highlight);
	virtual bool IsSeparator() const { return false; }

protected:
	BMessenger InvokeTarget() const override;

private:
	friend class BMenu;
	void _SetMenu(BMenu* menu) { fMenu = menu; }
	void _SetFrame(BRect frame) { fFrame = frame; }
	void _SetMarkedQuietly(bool marked) { fMarked = marked; }
	// A line under the marked character of the label drawn from start.
	void DrawAccessMark(BPoint start) const;

	std::string fLabel;
	BMenu* fSubmenu = nullptr;
	BMenu* fMenu = nullptr;
	BRect fFrame;
	char fShortcut = 0;
	uint32 fModifiers = 0;
	bool fEnabled = true;
	bool fMarked = false;
	int32 fAccessMark = -1;
};

// A line between groups of items; never chosen.
class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();

	void SetEnabled(bool enabled) override { }
	void GetContentSize(float* width, float* height) const override;
	void Draw(Highlight highlight) override;
	bool IsSeparator() const override { return true; }
};
