// The opening side of a menu: a bar or a menu field keeps one. It calls the
// window's MenusBeginning, opens a MenuWindow with a display copy, forwards
// the pointer (while the button that opened it is held, or clicks anywhere
// in the window) and the keys, and when the menu window reports, invokes
// the chosen item in the opener's own thread and calls MenusEnded.
#pragma once

#include <app/Messenger.h>
#include <support/OS.h>
#include <support/Point.h>
#include <support/SupportDefs.h>

class BMenu;
class BMessage;
class BView;
class BWindow;

class MenuOpener {
public:
	explicit MenuOpener(BView* owner)
	    : fOwner(owner)
	{ }
	~MenuOpener();

	MenuOpener(const MenuOpener&) = delete;
	MenuOpener& operator=(const MenuOpener&) = delete;

	bool IsOpen() const { return fMenu != nullptr; }
	// The caller's name for what is open (a bar's item index).
	int32 Tag() const { return fTag; }
	BMenu* Menu() const { return fMenu; }
	// The open menu's window while it lives, or null.
	BWindow* OpenWindow() const;

	// From the owner's thread with its window locked. where is in screen
	// coordinates.
	void Open(BMenu* menu, BPoint where, int32 tag);
	void Close();
	// The owner's window lost the focus: closes the menu, unless the menu's
	// own window took the focus as it appeared (pop-ups do on X).
	void OwnerDeactivated();
	enum class PointerEvent { kMoved, kReleased };
	// A point in the owner's coordinates.
	void ForwardPointer(BPoint where, PointerEvent event);
	void ForwardKey(const char* bytes, int32 numBytes);
	// True when the message belonged to the menus; a report invokes the
	// chosen item.
	bool HandleMessage(BMessage* message);

private:
	void Ended();

	BView* fOwner;
	BMenu* fMenu = nullptr;
	BMessenger fWindow;
	int32 fSession = 0;
	int32 fTag = -1;
	bigtime_t fOpenedAt = 0;
	int32 fPreviousFocus = -1;
	uint32 fPreviousMask = 0;
};
