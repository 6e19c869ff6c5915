// The language pop-up of the preferences window: one item per language
// name in the given order, each sending kMsgLanguageChosen with its name
// under "filename", the first item whose label is the current language
// marked. Which languages there are and which is current belong to
// Preferences.
#pragma once

#include <string>
#include <vector>

class BPopUpMenu;

// A new menu owned by the caller: radio mode, labelled by its marked item.
BPopUpMenu* MakeLanguageMenu(
    const char* title, const std::vector<std::string>& names, const std::string& current);
