/*
 * Runs the program's windows and background work from one message loop. Launch words, files and
 * drops end in person windows, made by _CreateWindow, or in the contacts window; the other windows
 * are held as messengers, so one that has quit is noticed and can be made again. Sync and card
 * imports report back as messages, which are then broadcast to the windows or kept for a contacts
 * window opened later. The settings in gPrefs live from the constructor to the end of the
 * destructor, after the workers have been stopped.
 */
#include "app/PeopleZemApp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <app/AppDefs.h>
#include <app/LaunchChannel.h>
#include <interface/Alert.h>
#include <interface/FilePanelWindow.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <storage/AttributeIndex.h>
#include <storage/File.h>

#include "about/AboutWindow.h"
#include "app/CommandLine.h"
#include "app/OpenRefusals.h"
#include "app/QuietQuit.h"
#include "app/SyncChild.h"
#include "app/SyncCommand.h"
#include "base/MessageCodes.h"
#include "cards/CardExport.h"
#include "cards/CardFiles.h"
#include "cards/VCardWorker.h"
#include "contacts/ContactsWindow.h"
#include "person/GroupNames.h"
#include "person/PeopleWindow.h"
#include "prefs/PrefWindow.h"
#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "recovery/RecoveryStore.h"
#include "resources/AppIconImages.h"
#include "sync/SyncScheduler.h"
#include "syncwindow/SyncAlerts.h"
#include "syncwindow/SyncSettingsWindow.h"
#include "syncwindow/SyncStatusText.h"

namespace {

const BRect kFirstFrame(19, 19, 400, 100);
// Carries a sync's result from the scheduler's callback to the application's own loop.
constexpr uint32 kMsgSyncDone = FourCC("PZsd");

constexpr float kCascadeStep = 20;

// A plain function, as _ShowOnce takes a pointer to one and calls it just when a window is needed.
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

// The windows a later start may bring forward: not menus, and not the
// save panel, which stays with its person.
bool
CanBringForward(BWindow* window)
{
	return window->Type() != B_BORDERED_WINDOW && dynamic_cast<FilePanelWindow*>(window) == nullptr;
}

} // namespace

PeopleZemApp::PeopleZemApp(
    const std::string& recoveryFolder, const std::vector<std::string>& arguments)
    : BApplication(kSignature, B_SINGLE_LAUNCH, arguments)
    , fNextFrame(kFirstFrame)
{
	// Comes before any window, since their titles and texts are read through gPrefs.
	gPrefs = new Preferences;
	DisplayServer::Default()->SetIcons(AppIconImages::Images(std::vector<int32>(
	    std::begin(AppIconImages::kWindowSizes), std::end(AppIconImages::kWindowSizes))));
	std::string folder = recoveryFolder;
	// A folder given by the caller wins; the default is looked up when none was. If both fail,
	// fRecovery stays null, which its users here test for.
	if (folder.empty() && RecoveryStore::DefaultFolder(&folder) != B_OK)
		std::printf("recovery: no folder for unsaved changes; they do not outlive the program\n");
	if (!folder.empty())
		fRecovery = std::make_shared<RecoveryStore>(folder);
}

PeopleZemApp::~PeopleZemApp()
{
	// A sync under way ends before the objects it reports to.
	fSync.reset();
	// An import under way finishes before anything it uses goes.
	fCards.reset();
	// The index's cache is written here, not by an exit handler.
	AttributeIndex::StopDefault();
	// What is pending reaches the disk before the program ends.
	if (fRecovery != nullptr)
		fRecovery->Flush();
	delete gPrefs;
	gPrefs = nullptr;
}

thread_id
PeopleZemApp::Run()
{
	// Before the launch's files, so that a file both recovered and named
	// on the command line opens once, with its unsaved values.
	_OpenRecoveredPersons();
	return BApplication::Run();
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
	case ContactsWindow::kMsgShowContacts:
		ShowContacts();
		break;
	case ContactsWindow::kMsgContactsClosed:
		_QuitUnlessPersonShown();
		break;
	case PeopleWindow::kMsgPainted:
	case ContactsWindow::kMsgPainted:
		// Once the first window is on screen: nothing of the index's work
		// delays it, and the group menu has answers by the time it opens.
		GroupNames::StartIndex();
		// Each window's painted message can arrive here, so the flag keeps a second window from
		// restarting the sync.
		if (!fSyncStarted)
			_StartSync();
		break;
	case SyncSettingsWindow::kMsgShowSyncSettings:
		ShowSyncSettings();
		break;
	case SyncSettingsWindow::kMsgSyncSettingsChanged:
		_SyncSettingsChanged(message);
		break;
	case kMsgSyncDone:
		_SyncDone(message);
		break;
	case kMsgQuitWithoutQuestions:
		// 0 stands for a request that came without a signal.
		_QuitWithoutQuestions(message->GetInt32("signal", 0));
		break;
	case B_SIMPLE_DATA:
		if (message->GetBool("zem:dropped", false))
			_FilesDropped(message);
		break;
	case PeopleWindow::kMsgFilesMayHaveChanged:
		_Broadcast(PeopleWindow::kMsgFilesMayHaveChanged);
		break;
	case VCardWorker::kMsgImported: {
		_Broadcast(PeopleWindow::kMsgFilesMayHaveChanged);
		std::string text = VCardWorker::SummaryText(*message);
		(new BAlert(VCardWorker::kSummaryTitle, text.c_str(), gPrefs->GetText("OK", false), nullptr,
		     nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
		    ->Go(nullptr);
		break;
	}
	case B_SILENT_RELAUNCH:
		_BringForward();
		break;
	default:
		BApplication::MessageReceived(message);
	}
}

void
PeopleZemApp::ReadyToRun()
{
	// _CreateWindow and ShowContacts set the flag, so the blank person appears when neither
	// recovery nor the launch's words and files have opened a window.
	if (!fWindowOpened)
		NewWindow(nullptr);
	// The recovered persons opened before; the launcher stops waiting.
	DisplayServer::Default()->CompleteStartup();
}

void
PeopleZemApp::ActivationReceived(const LaunchActivation& activation)
{
	DisplayServer::Default()->SetActivation(activation);
}

void
PeopleZemApp::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Handled first, so that the windows a hand-over opens exist before the start is reported
	// complete.
	BApplication::DispatchMessage(message, handler);
	if (handler == this && message->what == LaunchChannel::kMsgHandOver)
		DisplayServer::Default()->CompleteStartup();
}

void
PeopleZemApp::_BringForward()
{
	// With no suitable window left, a blank person opens, so starting the program again always
	// shows something.
	BMessenger window = LastActiveWindow(CanBringForward);
	if (window.IsValid())
		_Activate(window);
	else
		NewWindow(nullptr);
}

void
PeopleZemApp::_Activate(const BMessenger& target)
{
	// The visitor returns true to go on and false to stop. A window that quit after the messenger
	// was made matches none, and nothing happens.
	VisitWindows([&target](BWindow* window) {
		if (BMessenger(window) != target)
			return true;
		window->Activate(true);
		return false;
	});
}

void
PeopleZemApp::ArgvReceived(int32 argc, char** argv)
{
	// Repeating --find does no harm: once the contacts window exists, ShowContacts just sends it a
	// message.
	for (int32 at = 1; at < argc; at++) {
		if (std::strcmp(argv[at], "--find") == 0)
			ShowContacts();
	}
	std::vector<FieldAssignment> assignments = CommandLine::Assignments(argc, argv);
	// Words that assign nothing, such as --find alone, open no person window. All assignments of
	// one command line go into the same new window.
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
		// Looked up before Admit, so a file already shown is brought forward even when descriptors
		// are short, and is not reported as refused.
		BMessenger shown = FindWindow(ref);
		if (shown.IsValid()) {
			_Activate(shown);
			continue;
		}
		// Asked anew for each file, because every person window opened earlier in this loop keeps
		// its own file open.
		if (refusals.Admit(ref))
			NewWindow(&ref);
	}
	refusals.Report();
}

void
PeopleZemApp::_FilesDropped(BMessage* message)
{
	// vCard files are imported and Person files open; anything else would
	// become a Person file at its first Save, so it is named and left alone.
	std::vector<std::string> cards;
	// Collects names as one list, such as "a.txt, b.png", for a single alert at the end.
	std::string refused;
	BMessage persons(B_REFS_RECEIVED);
	entry_ref ref;
	for (int32 index = 0; message->FindRef("refs", index, &ref) == B_OK; index++) {
		std::string path;
		if (get_path_for_ref(ref, &path) != B_OK)
			continue;
		// The name is tested before the contents: a file named as a card is imported even if it
		// would also pass as a Person file.
		if (CardFiles::IsCardFileName(ref.name))
			cards.push_back(path);
		else if (CardExport::IsPersonFile(path))
			persons.AddRef("refs", &ref);
		else
			refused += (refused.empty() ? "" : ", ") + ref.name;
	}
	if (!cards.empty()) {
		// Made at the first drop of cards and then kept, so later drops go to the same worker.
		if (fCards == nullptr)
			fCards = std::make_unique<VCardWorker>(BMessenger(this), CardFiles::PeopleFolder());
		fCards->Import(std::move(cards));
	}
	// Takes the same path as files from a launch, with the search for an open window and the
	// refusals.
	if (!persons.IsEmpty())
		RefsReceived(&persons);
	if (refused.empty())
		return;
	std::string text = FormatTemplate(gPrefs->GetText("Drop Refused", false), refused.c_str());
	(new BAlert("", text.c_str(), gPrefs->GetText("OK", false), nullptr, nullptr, B_WIDTH_AS_USUAL,
	     B_INFO_ALERT))
	    ->Go(nullptr);
}

BMessenger
PeopleZemApp::FindWindow(const entry_ref& ref) const
{
	// A messenger, not the window: the window may quit right after.
	BMessenger found;
	// Stops at the first person window showing the file. When none does, the messenger stays
	// invalid, which callers test with IsValid.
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
	PeopleWindow* window = _CreateWindow(ref);
	window->Show();
	return window;
}

// Leaves the window hidden so that _OpenRecoveredPersons can fill it in before Show; NewWindow
// shows it at once.
PeopleWindow*
PeopleZemApp::_CreateWindow(const entry_ref* ref)
{
	PeopleWindow* window = new PeopleWindow(fNextFrame, "New Person", ref);
	window->SetRecoveryStore(fRecovery);
	fWindowOpened = true;
	// The first window opens at 19, 19, the next at 39, 39 and the one after at 59, 59.
	fNextFrame.OffsetBy(kCascadeStep, kCascadeStep);
	return window;
}

// #pragma mark - Recovery and the end from outside

void
PeopleZemApp::_OpenRecoveredPersons()
{
	if (fRecovery == nullptr)
		return;
	std::vector<RecoveryStore::Damaged> damaged;
	for (const RecoveryStore::Found& found : fRecovery->TakeOrphans(&damaged)) {
		entry_ref ref;
		const std::string& path = found.record.path;
		// A path can outlive its file, so the file is opened as a test. If that fails, the window
		// opens without a file and the recovered values still appear in it.
		bool hasFile = !path.empty() && get_ref_for_path(path.c_str(), &ref) == B_OK
		    && BFile(&ref, B_READ_ONLY).InitCheck() == B_OK;
		PeopleWindow* window = _CreateWindow(hasFile ? &ref : nullptr);
		// Before Show, so the window first appears with its unsaved values.
		window->Recover(found.name, found.record);
		window->Show();
	}
	for (const RecoveryStore::Damaged& file : damaged) {
		// Names the place the damaged file was kept at, or its original path when keptAs is empty.
		std::string text = FormatTemplate(gPrefs->GetText("Damaged Recovery", false),
		    (file.keptAs.empty() ? file.path : file.keptAs).c_str());
		(new BAlert("", text.c_str(), gPrefs->GetText("OK", false), nullptr, nullptr,
		     B_WIDTH_AS_USUAL, B_WARNING_ALERT))
		    ->Go(nullptr);
	}
}

void
PeopleZemApp::_QuitWithoutQuestions(int32 signal)
{
	// A second request while the windows are closing changes nothing.
	if (fQuittingWithoutQuestions)
		return;
	fQuittingWithoutQuestions = true;
	std::printf("%s: quitting; unsaved changes are kept for the next start\n",
	    signal > 0 ? strsignal(signal) : "asked to quit");
	// A window that fails to close in time is logged and does not stop the quit. The store is
	// flushed after this step, so what the windows left pending while closing is written as well.
	if (!QuietQuit(this).CloseWindows())
		std::printf("quitting: a window did not close in time\n");
	// The settings are written when gPrefs goes, after the loop.
	if (fRecovery != nullptr)
		fRecovery->Flush();
	Quit();
}

void
PeopleZemApp::_Broadcast(uint32 what)
{
	// Windows may quit during the loop, so an invalid messenger alone does not end it. With 3
	// windows and number 1 gone, 1 is below 3 and the loop goes on; it ends at an invalid index
	// that is also at or past the count. Sending to an invalid messenger just returns an error.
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

// The messenger turns invalid when its window quits, which lets the next call create a new one.
// While the window is there, the call does nothing, not even bring it forward.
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

// The contacts window was the last window that keeps the program: without
// a person window nothing would be left to close it.
void
PeopleZemApp::_QuitUnlessPersonShown()
{
	bool person = false;
	// Must stop at the first person window: the flag is overwritten at each visit, and a later
	// window of another kind would set it back to false.
	VisitWindows([&](BWindow* window) {
		person = dynamic_cast<PeopleWindow*>(window) != nullptr;
		return !person;
	});
	if (!person)
		PostMessage(B_QUIT_REQUESTED);
}

void
PeopleZemApp::ShowContacts()
{
	// Set in both cases below, so that ReadyToRun adds no blank person beside the contacts.
	fWindowOpened = true;
	if (fContactsWindow.IsValid()) {
		fContactsWindow.SendMessage(ContactsWindow::kMsgShowContacts);
		return;
	}
	// The preload is moved out, so the first contacts window uses it up; one opened later gets
	// null unless SetContactsPreload was called again.
	BWindow* window = new ContactsWindow(nullptr, std::string(), std::move(fContactsPreload));
	fContactsWindow = BMessenger(window);
	window->Show();
	// A new window has missed the reports sent before it opened.
	_SendSyncStatus();
}

void
PeopleZemApp::SetContactsPreload(std::unique_ptr<ContactsPreload> preload)
{
	// Takes ownership and must come before ShowContacts creates the window to have an effect.
	fContactsPreload = std::move(preload);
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

void
PeopleZemApp::ShowSyncSettings()
{
	if (fSyncSettingsWindow.IsValid())
		return;
	SyncConfig config;
	std::string problem;
	// Without settings that load, the window still opens, with the default folder filled in.
	if (!config.Load(SyncConfig::DefaultPath(), &problem))
		config.folder = SyncConfig::DefaultFolder();
	std::string status = fSyncStatus.empty() ? gPrefs->GetText("Sync Never", false) : fSyncStatus;
	BWindow* window = new SyncSettingsWindow(config, status, SyncCommand::ProgramPath());
	fSyncSettingsWindow = BMessenger(window);
	window->Show();
}

// Runs after the first paint and again whenever new settings are saved. The old scheduler is
// dropped before the settings are read, so two never run side by side, and when the settings
// cannot be loaded no sync is left running.
void
PeopleZemApp::_StartSync()
{
	// Set even if nothing starts below: later paints do not try again, but a change of the
	// settings does.
	fSyncStarted = true;
	fSyncAlerts.Reset();
	fSync.reset();
	std::string path = SyncConfig::DefaultPath();
	SyncConfig config;
	std::string problem;
	if (path.empty() || !config.Load(path, &problem))
		return;
	// The callback captures a messenger instead of this, so the result is handled in the
	// application's loop and not where the callback runs.
	BMessenger application(this);
	// One sync program for the scheduler's syncs, one at a time, so that
	// the password is asked for once and what a sync learnt is kept.
	auto child = std::make_shared<SyncChild>(path);
	// The first function owns a share of the child, which therefore lives as long as the scheduler
	// holds that function.
	fSync = std::make_unique<SyncScheduler>(
	    [child](
	        SyncSummary* summary, std::string* problem) { return child->Sync(summary, problem); },
	    [application](const SyncScheduler::Status& status) {
		    BMessage done(kMsgSyncDone);
		    done.AddString("error", status.error);
		    done.AddString("summary", status.summary.Line());
		    done.AddInt32("received", status.summary.received);
		    done.AddInt32("merged", status.summary.merged);
		    done.AddInt64("when", int64(status.lastSynced));
		    application.SendMessage(&done);
	    },
	    config.folder);
	// Clears the last report, which belonged to the former settings; until a sync ends, the
	// contacts window is told a time of 0 and no error.
	fSyncReport = BMessage(kMsgSyncDone);
	// A scheduler that did not start is dropped, and _SendSyncStatus then has nothing to send.
	if (!fSync->Start())
		fSync.reset();
	_SendSyncStatus();
}

void
PeopleZemApp::_SyncDone(const BMessage* message)
{
	// Only a sync that wrote contacts here changed files a window shows.
	if (message->GetInt32("received", 0) > 0 || message->GetInt32("merged", 0) > 0)
		_Broadcast(PeopleWindow::kMsgFilesMayHaveChanged);
	std::string error = message->GetString("error", "");
	std::printf("sync: %s%s%s\n", message->GetString("summary", ""), error.empty() ? "" : ": ",
	    error.c_str());
	// Kept whole, because a contacts window opened later is sent its time and error.
	fSyncReport = *message;
	fSyncStatus = SyncStatusText::Describe(*message);
	_SendSyncStatus();
	// A sync that fails again for the same reason says so in the status
	// lines only.
	if (!fSyncAlerts.Deserves(error))
		return;
	BAlert* alert = new BAlert("sync", fSyncStatus.c_str(), gPrefs->GetText("OK", false));
	alert->Go(nullptr);
}

void
PeopleZemApp::_SendSyncStatus()
{
	if (!fContactsWindow.IsValid() || fSync == nullptr)
		return;
	BMessage status(ContactsWindow::kMsgSyncStatus);
	// Stays 0 when the report has no time, as before the first sync.
	int64 when = 0;
	fSyncReport.FindInt64("when", &when);
	status.AddInt64("when", when);
	status.AddString("error", fSyncReport.GetString("error", ""));
	fContactsWindow.SendMessage(&status);
}

void
PeopleZemApp::_SyncSettingsChanged(const BMessage* message)
{
	std::string path = SyncConfig::DefaultPath();
	// The settings on disk are the base that the window's message is applied to; the default
	// folder stands in when they cannot be loaded.
	SyncConfig old;
	std::string problem;
	if (!old.Load(path, &problem))
		old.folder = SyncConfig::DefaultFolder();
	SyncConfig config = SyncSettingsWindow::ConfigFrom(*message, old);
	// A failed save ends here with an alert, and a sync already running goes on with its former
	// settings.
	if (!config.Save(path, &problem)) {
		BAlert* alert = new BAlert("sync", problem.c_str(), gPrefs->GetText("OK", false));
		alert->Go(nullptr);
		return;
	}
	// Reads the file just saved, so the save has to come first.
	_StartSync();
}
