// The application object: creates gPrefs before anything else, opens a
// person window per file handed over and one per command line that assigns
// fields (an empty one when nothing opened any), cascades new windows, and
// relays the re-translation and previous-icon broadcasts to every window,
// and imports vCard files dropped on any window.
// The preferences, about and sync settings windows exist at most once
// each. Once its first window is painted it syncs, when sync settings
// exist, as the sync schedule says, tells the contacts window how syncing
// goes and alerts once per new sync error. It reopens the persons whose
// unsaved values outlived the last run, and ends without questions when
// told to from outside.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <app/Application.h>
#include <app/Message.h>
#include <support/Rect.h>

#include "syncwindow/SyncAlerts.h"

class ContactsPreload;
class PeopleWindow;
class RecoveryStore;
class VCardWorker;
class SyncScheduler;
struct entry_ref;

class PeopleZemApp : public BApplication {
public:
	static constexpr const char* kSignature = "application/x-vnd.qdv-people.zem";
	// An end asked for from outside ("signal": int32): every window closes
	// without a question, unsaved values stay for the next start, the
	// settings are written and the application quits.
	static constexpr uint32 kMsgQuitWithoutQuestions = FourCC("PZqq");

	// Recovery files live in recoveryFolder; empty: the user's state folder.
	// The start's words, argv[0] first; empty: the process's command line.
	explicit PeopleZemApp(const std::string& recoveryFolder = std::string(),
	    const std::vector<std::string>& arguments = std::vector<std::string>());
	// Deletes gPrefs, which writes the settings.
	~PeopleZemApp() override;

	// Opens the recovered persons first, then runs as BApplication does.
	thread_id Run() override;
	void MessageReceived(BMessage* message) override;
	void ReadyToRun() override;
	void ArgvReceived(int32 argc, char** argv) override;
	void RefsReceived(BMessage* message) override;
	void AboutRequested() override;
	void ActivationReceived(const LaunchActivation& activation) override;
	// A later start's hand-over ends its startup notification here.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void ShowPreferences();
	void ShowSyncSettings();
	// Shows the contacts window, bringing it to the front when it is open.
	void ShowContacts();
	// The first contacts window's list, made ahead while the program
	// connected to the screen, for a start that opens it.
	void SetContactsPreload(std::unique_ptr<ContactsPreload> preload);

	void UpdatePreviousIcons();
	void TranslateWindows();
	// The person window showing the file, or null.
	BMessenger FindWindow(const entry_ref& ref) const;
	// Opens and shows a window (ref null: a new person); the next one
	// opens 20 pixels further right and down.
	PeopleWindow* NewWindow(const entry_ref* ref);

	BRect NextFrame() const { return fNextFrame; }
	bool WindowOpened() const { return fWindowOpened; }
	RecoveryStore* Recovery() const { return fRecovery.get(); }

private:
	PeopleWindow* _CreateWindow(const entry_ref* ref);
	// A later start without words: the window the user had active last
	// comes to the front, or a new person opens when there is none.
	void _BringForward();
	// Called from the application's thread; showing and activating are
	// queued to the screen in order, so the launch's activation reaches the
	// window before its startup notification ends.
	void _Activate(const BMessenger& window);
	void _OpenRecoveredPersons();
	void _QuitWithoutQuestions(int32 signal);
	// Files dropped on any window: vCards are imported, Person files
	// opened, others named in an alert.
	void _FilesDropped(BMessage* message);
	void _Broadcast(uint32 what);
	// Syncs from now on when sync.conf says where to; again with new
	// settings.
	void _StartSync();
	void _SyncDone(const BMessage* message);
	// The last sync's time and error to the contacts window, when sync is
	// set up.
	void _SendSyncStatus();
	void _SyncSettingsChanged(const BMessage* message);
	void _QuitUnlessPersonShown();
	// Creates the window unless the one the messenger points at still
	// exists. Runs in the application's thread only, so needs no lock.
	void _ShowOnce(BMessenger* window, BWindow* (*create)());

	bool fWindowOpened = false;
	BRect fNextFrame;
	BMessenger fPreferencesWindow;
	BMessenger fAboutWindow;
	BMessenger fContactsWindow;
	std::unique_ptr<ContactsPreload> fContactsPreload;
	// Shared with the person windows, which may outlive this object's loop.
	std::shared_ptr<RecoveryStore> fRecovery;
	bool fQuittingWithoutQuestions = false;
	// Imports the dropped vCards; made for the first drop.
	std::unique_ptr<VCardWorker> fCards;
	BMessenger fSyncSettingsWindow;
	std::unique_ptr<SyncScheduler> fSync;
	bool fSyncStarted = false;
	// Each error is shown once, not at every retry.
	SyncAlerts fSyncAlerts;
	std::string fSyncStatus;
	// The scheduler's last report ("when", "error"); empty before one.
	BMessage fSyncReport;
};
