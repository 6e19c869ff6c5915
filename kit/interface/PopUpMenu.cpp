/*
 * Runs a menu modally: Go shows a clone of it in a MenuWindow, sleeps until that window reports an
 * index through the shared Result, and looks the index up among this menu's own items.
 */
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>
#include <interface/PopUpMenu.h>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BMenuItem*
BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
	auto result = std::make_shared<MenuWindow::Result>();
	MenuWindow* window = new MenuWindow(_CloneForDisplay(), where, BMessenger(), 0, result);
	window->Show();
	{
		std::unique_lock<std::mutex> lock(result->lock);
		// The predicate covers spurious wake-ups and a window that finishes before the wait
		// begins.
		result->condition.wait(lock, [&] { return result->done; });
	}
	BMenuItem* item = ItemAt(result->index);
	if (item == nullptr || item->IsSeparator() || !item->IsEnabled())
		return nullptr;
	if (IsRadioMode())
		item->SetMarked(true);
	if (deliversMessage)
		item->Invoke();
	return item;
}
