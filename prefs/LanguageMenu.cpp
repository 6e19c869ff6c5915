/*
 * Builds a pop-up menu from a list of names and marks the current one. The menu stays in a
 * unique_ptr until it is returned, so an exception on the way frees it.
 */
#include "prefs/LanguageMenu.h"

#include <memory>

#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>

#include "base/MessageCodes.h"

namespace {

BMenuItem*
MakeLanguageItem(const std::string& name)
{
	auto message = std::make_unique<BMessage>(kMsgLanguageChosen);
	message->AddString("filename", name);
	return new BMenuItem(name.c_str(), message.release());
}

} // namespace

BPopUpMenu*
MakeLanguageMenu(
    const char* title, const std::vector<std::string>& names, const std::string& current)
{
	auto menu = std::make_unique<BPopUpMenu>(title, true, true, B_ITEMS_IN_COLUMN);
	for (const std::string& name : names)
		menu->AddItem(MakeLanguageItem(name));
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		// Names may repeat, so the search stops at the first match. Without a match no item is
		// marked.
		if (current == item->Label()) {
			item->SetMarked(true);
			break;
		}
	}
	menu->ResizeToPreferred();
	return menu.release();
}
