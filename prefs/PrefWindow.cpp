/*
 * Runs the preferences dialog around a PrefView. The controls hold the choices until OK, when
 * _Apply copies them into gPrefs and tells the application; Cancel skips that step. Both ways end
 * in Quit.
 */
#include "prefs/PrefWindow.h"

#include <string>

#include <app/Application.h>
#include <app/Message.h>
#include <interface/Control.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>

#include "base/MessageCodes.h"
#include "base/PersonFields.h"
#include "prefs/PrefView.h"
#include "prefs/Preferences.h"

namespace {

constexpr uint32 kPrefWindowFlags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS;

// The label is copied: loading a language must not depend on the menu.
std::string
MarkedLabel(const BMenuField* field)
{
	BMenu* menu = field != nullptr ? field->Menu() : nullptr;
	BMenuItem* marked = menu != nullptr ? menu->FindMarked() : nullptr;
	// An empty string stands for a missing field, menu or mark.
	return marked != nullptr ? marked->Label() : "";
}

int32
MarkedIndex(const BMenuField* field)
{
	BMenu* menu = field != nullptr ? field->Menu() : nullptr;
	return menu != nullptr ? menu->FindMarkedIndex() : -1;
}

bool
IsChecked(const BView* column, int32 index, bool fallback)
{
	auto* box = column != nullptr ? dynamic_cast<BControl*>(column->ChildAt(index)) : nullptr;
	// A box that cannot be found keeps the setting as it was.
	return box != nullptr ? box->Value() != B_CONTROL_OFF : fallback;
}

} // namespace

PrefWindow::PrefWindow()
    : BWindow(BRect(30, 30, 400, 200), gPrefs->GetText("PrefWindow", false), B_TITLED_WINDOW,
        kPrefWindowFlags)
{
	// The view builds its controls and sizes the window when attached.
	AddChild(new PrefView(Bounds()));
}

void
PrefWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgPrefOK:
		_Apply();
		// Quit deletes the window, so the choices are applied before it and no member is touched
		// after it.
		Quit();
		return;
	case kMsgPrefCancel:
		Quit();
		return;
	default:
		BWindow::MessageReceived(message);
	}
}

void
PrefWindow::UnhandledKeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_ESCAPE)
		PostMessage(kMsgPrefCancel);
}

void
PrefWindow::_Apply()
{
	auto* view = dynamic_cast<PrefView*>(FindView("prefview"));
	if (view == nullptr)
		return;
	// Reloaded even when unchanged, so an edited language file takes effect.
	std::string language = MarkedLabel(view->LanguageField());
	// An empty name would make LoadLanguage switch to the built-in texts.
	if (!language.empty())
		gPrefs->LoadLanguage(language.c_str());
	// Item 1 is the MIME-type entry of PrefView's menu. Index -1, with nothing marked, selects the
	// language's labels.
	gPrefs->fAttributeNamesFromMime = MarkedIndex(view->LabelSourceField()) == 1;
	BView* column = view->CheckBoxColumn();
	for (int32 index = 0; index < kPersonFieldCount; index++)
		gPrefs->fFieldVisibility[index] = IsChecked(column, index, gPrefs->fFieldVisibility[index]);
	// The icon's box follows the field boxes, so its index equals their count.
	gPrefs->fIconVisible = IsChecked(column, kPersonFieldCount, gPrefs->fIconVisible);
	// Sent last, so that receivers find the new language and settings in place.
	be_app_messenger.SendMessage(kMsgTranslate);
}
