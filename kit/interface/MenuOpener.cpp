#include <app/Looper.h>
#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuItem.h>
#include <interface/MenuOpener.h>
#include <interface/MenuWindow.h>
#include <interface/View.h>
#include <interface/Window.h>

MenuOpener::~MenuOpener()
{
	if (IsOpen())
		fWindow.SendMessage(kMsgMenuClose);
}

void
MenuOpener::Open(BMenu* menu, BPoint where, int32 tag)
{
	BWindow* window = fOwner->Window();
	if (menu == nullptr || window == nullptr)
		return;
	if (IsOpen())
		Close();
	// The window may change the menu here, so it is copied only afterwards.
	window->MenusBeginning();
	fMenu = menu;
	fTag = tag;
	fSession++;
	fOpenedAt = system_time();
	BView* focus = window->CurrentFocus();
	fPreviousFocus = focus != nullptr ? focus->Token() : -1;
	// Keys reach the owner while the menu is open; clicks anywhere in the
	// window too, so a click elsewhere closes it.
	if (focus != fOwner)
		fOwner->MakeFocus(true);
	fPreviousMask = fOwner->EventMask();
	fOwner->SetEventMask(fPreviousMask | B_POINTER_EVENTS);
	MenuWindow* menuWindow
	    = new MenuWindow(menu->_CloneForDisplay(), where, BMessenger(fOwner), fSession);
	fWindow = BMessenger(menuWindow);
	menuWindow->Show();
}

BWindow*
MenuOpener::OpenWindow() const
{
	if (!IsOpen())
		return nullptr;
	return dynamic_cast<BWindow*>(BLooper::LooperForToken(fWindow.LooperToken()));
}

void
MenuOpener::OwnerDeactivated()
{
	// Long enough for the system to hand the focus to the new pop-up.
	constexpr bigtime_t kFocusHandOver = 500000;
	if (IsOpen() && system_time() - fOpenedAt < kFocusHandOver)
		return;
	Close();
}

void
MenuOpener::Close()
{
	if (!IsOpen())
		return;
	fWindow.SendMessage(kMsgMenuClose);
	Ended();
}

void
MenuOpener::Ended()
{
	fMenu = nullptr;
	fTag = -1;
	fWindow = BMessenger();
	fOwner->SetEventMask(fPreviousMask);
	BWindow* window = fOwner->Window();
	if (window == nullptr)
		return;
	BHandler* previous = BHandler::ForToken(fPreviousFocus);
	BView* previousView = dynamic_cast<BView*>(previous);
	if (fOwner->IsFocus() && previousView != fOwner) {
		if (previousView != nullptr && previousView->Window() == window)
			previousView->MakeFocus(true);
		else
			fOwner->MakeFocus(false);
	}
	fOwner->Invalidate();
	window->MenusEnded();
}

void
MenuOpener::ForwardPointer(BPoint where, PointerEvent event)
{
	if (!IsOpen())
		return;
	BMessage pointer(kMsgMenuPointer);
	pointer.AddPoint("where", fOwner->ConvertToScreen(where));
	pointer.AddBool("released", event == PointerEvent::kReleased);
	fWindow.SendMessage(&pointer);
}

void
MenuOpener::ForwardKey(const char* bytes, int32 numBytes)
{
	if (!IsOpen())
		return;
	BMessage key(kMsgMenuKey);
	key.AddString("bytes", std::string(bytes, size_t(numBytes)));
	fWindow.SendMessage(&key);
}

bool
MenuOpener::HandleMessage(BMessage* message)
{
	if (message->what != kMsgMenuDone)
		return false;
	if (!IsOpen() || message->GetInt32("session", -1) != fSession)
		return true;
	BMenu* menu = fMenu;
	BMenuItem* item = menu->ItemAt(message->GetInt32("index", -1));
	Ended();
	// The window's MenusEnded has run; a disabled item still never fires.
	if (item == nullptr || item->IsSeparator() || !item->IsEnabled())
		return true;
	if (menu->IsRadioMode())
		item->SetMarked(true);
	item->Invoke();
	return true;
}
