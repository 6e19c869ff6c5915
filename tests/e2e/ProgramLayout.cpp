/*
 * Builds each of the program's windows in turn, reads off where its controls sit, and hands the
 * rectangles back by value, so they outlive the window. Each LayOut function starts with a Model,
 * which prepares the settings and global preferences, has it make the window, then queries the
 * views under the window's lock. Since the Model changes process-wide state (gPrefs, an
 * environment variable, captured stdout), only one may exist at a time.
 */
#include "ProgramLayout.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include <app/Messenger.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/PictureButton.h>
#include <interface/TextView.h>
#include <interface/Window.h>

#include "common/Headless.h"
#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"
#include "icon/PaletteView.h"
#include "icon/PeopleZemView.h"
#include "icon/PeopleZemWindow.h"
#include "icon/PreviousIconView.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/PrefView.h"
#include "prefs/PrefWindow.h"
#include "prefs/Preferences.h"

namespace e2e {

namespace {

	// The preferences the program would read now, for as long as a window
	// is being laid out, and the window quit afterwards. They are read from
	// a copy of the settings folder, since they are written back when they
	// go and the program's own must stay the program's.
	class Model {
	public:
		Model()
		{
			EXPECT_NE(headless::Start(), nullptr);
			const char* settings = getenv("XDG_CONFIG_HOME");
			std::error_code error;
			// With the variable unset nothing is copied, and a failed copy is ignored through
			// error. This has to precede the redirection below, while settings still points at the
			// real folder's path.
			if (settings != nullptr)
				std::filesystem::copy(
				    settings, fSettings.Path(), std::filesystem::copy_options::recursive, error);
			fVariable
			    = std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", fSettings.Path().c_str());
			// What the program prints as it reads them is the program's.
			testing::internal::CaptureStdout();
			gPrefs = new Preferences;
		}
		~Model()
		{
			// The window goes before the preferences do. Quit() needs the lock held and deletes
			// the window itself, so there is no delete here.
			if (fWindow != nullptr && fWindow->Lock())
				fWindow->Quit();
			// Runs while fVariable still redirects the settings folder, because members are
			// destroyed only after this body; the write-back therefore lands in the copy.
			delete gPrefs;
			gPrefs = nullptr;
			testing::internal::GetCapturedStdout();
		}

		// The Model keeps ownership of the window and remembers just the latest, so call this once
		// per Model.
		template <typename Window, typename... Args> Window* Make(Args&&... args)
		{
			Window* window = new Window(std::forward<Args>(args)...);
			fWindow = window;
			return window;
		}

	private:
		ScratchFolder fSettings { "e2e-settings" };
		std::unique_ptr<ScopedVariable> fVariable;
		BWindow* fWindow = nullptr;
	};

	// Goes through screen coordinates: with the window's corner at (100, 50), a point at (110, 80)
	// on screen becomes (10, 30). The view must be attached to a window.
	BRect InWindow(const BView* view, BRect rect)
	{
		BRect frame = view->ConvertToScreen(rect);
		BPoint corner = view->Window()->Frame().LeftTop();
		frame.OffsetBy(-corner.x, -corner.y);
		return frame;
	}

	BRect InWindow(const BView* view) { return InWindow(view, view->Bounds()); }

	// The menu laid out as the kit lays out a menu that opens: a copy with
	// the same items in a column.
	MenuLayout LayOutMenu(const BMenu* menu)
	{
		MenuLayout layout;
		layout.title = menu->Name() != nullptr ? menu->Name() : "";
		BMenu copy("copy", B_ITEMS_IN_COLUMN);
		for (int32 index = 0; index < menu->CountItems(); index++) {
			BMenuItem* item = menu->ItemAt(index);
			// A separator gets an empty label, which keeps labels and items in step: "Open",
			// separator, "Quit" gives three of each.
			layout.labels.push_back(item->IsSeparator() ? "" : item->Label());
			if (item->IsSeparator())
				copy.AddSeparatorItem();
			else
				copy.AddItem(new BMenuItem(item->Label(), nullptr));
		}
		float width = 0;
		float height = 0;
		// Called to make the menu place its items; the size itself is unused.
		copy.GetPreferredSize(&width, &height);
		for (int32 index = 0; index < copy.CountItems(); index++)
			layout.items.push_back(copy.ItemAt(index)->Frame());
		return layout;
	}

} // namespace

BRect
MenuLayout::Item(const std::string& label) const
{
	// The first exact match wins, so an empty label finds the first separator.
	for (size_t index = 0; index < labels.size(); index++) {
		if (labels[index] == label)
			return items[index];
	}
	return BRect();
}

PersonWindowLayout
LayOutPersonWindow()
{
	Model model;
	PeopleWindow* window = model.Make<PeopleWindow>(BRect(0, 0, 400, 100), "New Person", nullptr);
	PersonWindowLayout layout;
	window->Lock();
	layout.bounds = window->Bounds();
	auto* bar = dynamic_cast<BMenuBar*>(window->FindView("Main_MenuBar"));
	// Without a menu bar both lists stay empty; otherwise titles[i] belongs to menus[i], and each
	// title must have a submenu.
	for (int32 index = 0; bar != nullptr && index < bar->CountItems(); index++) {
		layout.titles.push_back(InWindow(bar, bar->ItemAt(index)->Frame()));
		layout.menus.push_back(LayOutMenu(bar->SubmenuAt(index)));
	}
	PeopleView* view = window->View();
	for (int32 index = 0; index < kPersonFieldCount; index++)
		layout.boxes[index] = InWindow(view->FieldAt(index)->TextView());
	PeopleZemView* panel = view->IconPanel();
	for (int32 index = 0; index < kPreviousCount; index++)
		layout.previous[index] = InWindow(panel->PreviousIcon(index));
	layout.colourButton = InWindow(panel->ColourButton());
	window->Unlock();
	return layout;
}

ColouringWindowLayout
LayOutColouringWindow()
{
	Model model;
	PeopleZemWindow* window = model.Make<PeopleZemWindow>(nullptr, BMessenger());
	ColouringWindowLayout layout;
	window->Lock();
	layout.bounds = window->Bounds();
	layout.palette = InWindow(window->Palette());
	// FindView() looks the button up by name and the result is used unchecked, so the name must
	// match the window's own.
	layout.ok = InWindow(window->FindView("okpb"));
	window->Unlock();
	return layout;
}

PreferencesWindowLayout
LayOutPreferencesWindow()
{
	Model model;
	PrefWindow* window = model.Make<PrefWindow>();
	PreferencesWindowLayout layout;
	window->Lock();
	layout.bounds = window->Bounds();
	auto* view = dynamic_cast<PrefView*>(window->FindView("prefview"));
	BMenuField* field = view->LanguageField();
	BRect frame = InWindow(field);
	// Cuts off the label part, leaving the pop-up: a left edge of 20 and a divider of 80 give 100.
	frame.left += field->Divider();
	layout.languageField = frame;
	layout.languages = LayOutMenu(field->Menu());
	layout.ok = InWindow(window->FindView("okpb"));
	window->Unlock();
	return layout;
}

} // namespace e2e
