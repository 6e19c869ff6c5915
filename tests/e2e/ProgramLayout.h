// Where the program's controls sit, worked out by the program's own layout
// code rather than copied: each window is built in this process (never
// shown), from the settings the program under test reads now, with the same
// fonts, and asked where its views are. Frames are in window coordinates,
// the way X input addresses a window. Open menus are laid out by the kit's
// menu code from the labels of the window's own menus.
#pragma once

#include <string>
#include <vector>

#include <support/Rect.h>

#include "base/PersonFields.h"
#include "prefs/SettingsRecord.h"

namespace e2e {

// A menu as it opens: the frame of each item in the menu's window.
struct MenuLayout {
	std::string title;
	std::vector<std::string> labels;
	std::vector<BRect> items;

	// The item with this label; an invalid frame when there is none.
	BRect Item(const std::string& label) const;
};

struct PersonWindowLayout {
	BRect bounds;
	// The menu bar's titles, and the menu under each.
	std::vector<BRect> titles;
	std::vector<MenuLayout> menus;
	// The text box of each field.
	BRect boxes[kPersonFieldCount];
	BRect previous[kPreviousCount];
	BRect colourButton;
};

struct ColouringWindowLayout {
	BRect bounds;
	BRect palette;
	BRect ok;
};

struct PreferencesWindowLayout {
	BRect bounds;
	// Where the language pop-up opens, and its menu.
	BRect languageField;
	MenuLayout languages;
	BRect ok;
};

// Each reads the settings the program finds in this process's settings
// folder, which the fixture shares with the program.
PersonWindowLayout LayOutPersonWindow();
ColouringWindowLayout LayOutColouringWindow();
PreferencesWindowLayout LayOutPreferencesWindow();

} // namespace e2e
