// A menu that pops up at a point: the menu of a menu field, or one shown
// by Go, which waits for the choice.
#pragma once

#include <interface/Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
	    menu_layout layout = B_ITEMS_IN_COLUMN);

	// Shows the menu with its top-left corner at where (screen) and blocks
	// the calling thread until it closes; returns the chosen item or null.
	// The chosen item is marked in radio mode and, when deliversMessage is
	// true, invoked. Only a click in the menu chooses here, as the caller's
	// window cannot forward a drag while it waits.
	BMenuItem* Go(
	    BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
};
