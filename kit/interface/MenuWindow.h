// The borderless window an open menu shows in. It holds a display copy of
// the menu (labels and states only), tracks the pointer and the keys that
// reach it directly or are forwarded by the view that opened it, and
// reports the chosen index (or -1) once: to the opener as a message, or to
// a waiting thread. Invoking the real item is the opener's business, in
// its own thread, so the real menu is never touched from this window.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include <app/Messenger.h>
#include <interface/Window.h>

class BMenu;

// Private codes between menu windows and their openers.
enum : uint32 {
	kMsgMenuPointer = FourCC("_mPT"),
	kMsgMenuKey = FourCC("_mKY"),
	kMsgMenuClose = FourCC("_mCL"),
	kMsgMenuDone = FourCC("_mDN"),
	// A key the open menu did not take, back to the opener ("bytes",
	// "key", "modifiers"): moving to the next menu, Alt with a letter.
	kMsgMenuOpenerKey = FourCC("_mOK"),
};

class MenuWindow : public BWindow {
public:
	// Filled once the menu closed, for a thread that waits (BPopUpMenu::Go).
	struct Result {
		std::mutex lock;
		std::condition_variable condition;
		bool done = false;
		int32 index = -1;
	};

	// Takes the display copy. The top-left corner goes to where (screen),
	// moved to fit the screen; a menu taller than the screen scrolls.
	MenuWindow(BMenu* display, BPoint where, BMessenger opener, int32 session,
	    std::shared_ptr<Result> result = nullptr);

	BMenu* DisplayMenu() const { return fMenu; }

	// In the window's thread, from the menu's hooks or forwarded events.
	void Choose(int32 index);
	void Cancel();
	void PointerMoved(BPoint screen);
	void PointerReleased(BPoint screen);
	void ShowItem(int32 index);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void UnhandledKeyDown(const char* bytes, int32 numBytes) override;
	void WindowActivated(bool active) override;

private:
	void Finish(int32 index);
	// Tells the opener or the waiting thread; false when already told.
	bool Report(int32 index);
	void ScrollMenu(float delta);
	float MaxScroll() const;

	BMenu* fMenu;
	BMessenger fOpener;
	int32 fSession;
	std::shared_ptr<Result> fResult;
	bool fFinished = false;
	bool fHadFocus = false;
	float fScroll = 0;
};
