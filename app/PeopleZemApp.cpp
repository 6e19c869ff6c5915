#include "app/PeopleZemApp.h"

#include "File.h"
#include "Window.h"
#include "app/CommandLine.h"
#include "app/MessageCodes.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace {

const BRect kFirstFrame(19, 19, 400, 100);
constexpr float kCascadeStep = 20;

BWindow*
CreatePreferencesWindow()
{
	// FIXME: the preferences window is not in the tree yet; this becomes
	// "return new PrefWindow();" with prefs/PrefWindow.h.
	return nullptr;
}

BWindow*
CreateAboutWindow()
{
	// FIXME: the about window is not in the tree yet; this becomes
	// "return new AboutWindow();" with about/AboutWindow.h.
	return nullptr;
}

} // namespace

PeopleZemApp::PeopleZemApp()
	: BApplication(kSignature),
	  fNextFrame(kFirstFrame)
{
	gPrefs = new Preferences;
}

PeopleZemApp::~PeopleZemApp()
{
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
	entry_ref ref;
	for (int32 index = 0; message->FindRef("refs", index, &ref) == B_OK; index++) {
		if (PeopleWindow* shown = FindWindow(ref)) {
			// Posted: the window may be busy with a question of its own.
			shown->PostMessage(PeopleWindow::kMsgActivate);
			continue;
		}
		if (BFile(&ref, B_READ_ONLY).InitCheck() == B_OK)
			NewWindow(&ref);
	}
}

PeopleWindow*
PeopleZemApp::FindWindow(const entry_ref& ref) const
{
	for (int32 index = 0; BWindow* window = WindowAt(index); index++) {
		PeopleWindow* person = dynamic_cast<PeopleWindow*>(window);
		if (person != nullptr && person->ShowsFile(ref))
			return person;
	}
	return nullptr;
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
	for (int32 index = 0; BWindow* window = WindowAt(index); index++)
		window->PostMessage(what);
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
	std::lock_guard<std::mutex> lock(fSingleWindowsLock);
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
