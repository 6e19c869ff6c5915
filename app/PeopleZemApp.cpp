#include "app/PeopleZemApp.h"

#include <interface/Window.h>
#include <storage/AttributeIndex.h>

#include "about/AboutWindow.h"
#include "app/CommandLine.h"
#include "app/OpenRefusals.h"
#include "base/MessageCodes.h"
#include "person/GroupNames.h"
#include "person/PeopleWindow.h"
#include "prefs/PrefWindow.h"
#include "prefs/Preferences.h"

namespace {

const BRect kFirstFrame(19, 19, 400, 100);
constexpr float kCascadeStep = 20;

BWindow*
CreatePreferencesWindow()
{
	return new PrefWindow();
}

BWindow*
CreateAboutWindow()
{
	return new AboutWindow();
}

} // namespace

PeopleZemApp::PeopleZemApp()
    : BApplication(kSignature)
    , fNextFrame(kFirstFrame)
{
	gPrefs = new Preferences;
}

PeopleZemApp::~PeopleZemApp()
{
	// The index's cache is written here, not by an exit handler.
	AttributeIndex::StopDefault();
	delete gPrefs;
	gPrefs = nullptr;
}

void
PeopleZemApp::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgNewPerson:
		NewWindow(nullptr);
		break;
	case kMsgTranslate:
		TranslateWindows();
		break;
	case kMsgUpdatePreviousIcons:
		UpdatePreviousIcons();
		break;
	case kMsgShowPreferences:
		ShowPreferences();
		break;
	case PeopleWindow::kMsgPainted:
		// Once the first window is on screen: nothing of the index's work
		// delays it, and the group menu has answers by the time it opens.
		GroupNames::StartIndex();
		break;
	default:
		BApplication::MessageReceived(message);
	}
}

void
PeopleZemApp::ReadyToRun()
{
	if (!fWindowOpened)
		NewWindow(nullptr);
}

void
PeopleZemApp::ArgvReceived(int32 argc, char** argv)
{
	std::vector<FieldAssignment> assignments = CommandLine::Assignments(argc, argv);
	if (assignments.empty())
		return;
	PeopleWindow* window = NewWindow(nullptr);
	for (const FieldAssignment& assignment : assignments)
		window->SetField(assignment.index, assignment.value.c_str());
}

void
PeopleZemApp::RefsReceived(BMessage* message)
{
	OpenRefusals refusals;
	entry_ref ref;
	for (int32 index = 0; message->FindRef("refs", index, &ref) == B_OK; index++) {
		BMessenger shown = FindWindow(ref);
		if (shown.IsValid()) {
			// Posted: the window may be busy with a question of its own.
			shown.SendMessage(PeopleWindow::kMsgActivate);
			continue;
		}
		if (refusals.Admit(ref))
			NewWindow(&ref);
	}
	refusals.Report();
}

BMessenger
PeopleZemApp::FindWindow(const entry_ref& ref) const
{
	// A messenger, not the window: the window may quit right after.
	BMessenger found;
	VisitWindows([&](BWindow* window) {
		PeopleWindow* person = dynamic_cast<PeopleWindow*>(window);
		if (person == nullptr || !person->ShowsFile(ref))
			return true;
		found = BMessenger(person);
		return false;
	});
	return found;
}

PeopleWindow*
PeopleZemApp::NewWindow(const entry_ref* ref)
{
	PeopleWindow* window = new PeopleWindow(fNextFrame, "New Person", ref);
	window->Show();
	fWindowOpened = true;
	fNextFrame.OffsetBy(kCascadeStep, kCascadeStep);
	return window;
}

void
PeopleZemApp::_Broadcast(uint32 what)
{
	for (int32 index = 0;; index++) {
		BMessenger window = WindowMessengerAt(index);
		if (!window.IsValid() && index >= CountWindows())
			break;
		window.SendMessage(what);
	}
}

void
PeopleZemApp::TranslateWindows()
{
	_Broadcast(kMsgTranslate);
}

void
PeopleZemApp::UpdatePreviousIcons()
{
	_Broadcast(kMsgUpdatePreviousIcons);
}

void
PeopleZemApp::_ShowOnce(BMessenger* window, BWindow* (*create)())
{
	if (window->IsValid())
		return;
	BWindow* created = create();
	if (created == nullptr)
		return;
	*window = BMessenger(created);
	created->Show();
}

void
PeopleZemApp::ShowPreferences()
{
	_ShowOnce(&fPreferencesWindow, CreatePreferencesWindow);
}

void
PeopleZemApp::AboutRequested()
{
	_ShowOnce(&fAboutWindow, CreateAboutWindow);
}
