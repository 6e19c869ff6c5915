// The window of one person: the File, Edit and Misc menus above the person
// view. It fits itself around the view, enables its items before a menu
// opens, carries out Save, Save As (through the save panel) and Revert,
// asks before a changed person is closed, creates the file chosen in the
// panel and re-translates itself. Import vCard and Export vCard choose
// files in file panels and leave the reading and writing to a worker, whose
// outcome comes back as a message. While the person is changed its values
// are kept in a recovery file, so they outlive the program; a recovered
// person asks whether to keep them. Reading and writing the person is the
// view's job.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <interface/Window.h>
#include <storage/EntryRef.h>

#include "person/PersonRecovery.h"

class BDirectory;
class BFile;
class BFilePanel;
class BMenuBar;
class BMenuItem;
class PeopleView;
class RecoveryStore;
class VCardWorker;

class PeopleWindow : public BWindow {
public:
	// Brings the window to the front from another thread.
	static constexpr uint32 kMsgActivate = FourCC("PWac");
	// Persons may have been saved by others (an import, a sync): each
	// window shows what changed where the user typed nothing.
	static constexpr uint32 kMsgFilesMayHaveChanged = FourCC("PWfc");
	// Posted to the application once the window has painted itself: work
	// that can wait (the attribute index) starts then.
	static constexpr uint32 kMsgPainted = FourCC("PWpa");
	// The answer of the alert about recovered changes ("which": 0 keep,
	// 1 discard).
	static constexpr uint32 kMsgRecoveryAnswer = FourCC("PWra");
	// File > Import vCard and Export vCard, and the files chosen for them
	// in the panels ("refs"; "directory" and "name").
	static constexpr uint32 kMsgImportVCard = FourCC("PWvi");
	static constexpr uint32 kMsgExportVCard = FourCC("PWve");
	static constexpr uint32 kMsgImportChosen = FourCC("PWvc");
	static constexpr uint32 kMsgExportChosen = FourCC("PWvx");

	// ref null: a new, unsaved person.
	PeopleWindow(BRect frame, const char* title, const entry_ref* ref);
	~PeopleWindow() override;

	void MessageReceived(BMessage* message) override;
	void WindowActivated(bool active) override;
	bool QuitRequested() override;
	void MenusBeginning() override;
	void QueueDrained() override;

	// Opens the save panel in the "people" folder of the home folder.
	void SaveAs();
	void TranslateGUI();
	// Sets a field and takes the value as saved; from any thread.
	void SetField(int32 index, const char* value);

	// Whether the window shows that file; safe from any thread.
	bool ShowsFile(const entry_ref& ref) const;

	// Keeps the person's unsaved values in the store while it is changed.
	// Before the window is shown.
	void SetRecoveryStore(std::shared_ptr<RecoveryStore> store);
	// Shows a recovered person, kept under recordName: its values become
	// the window's, marked changed, and once shown an alert asks whether to
	// keep them. Before the window is shown.
	void Recover(const std::string& recordName, const RecoveryRecord& record);
	// Safe from any thread: from now on closing asks nothing and leaves the
	// unsaved values for the next start.
	void QuitWithoutQuestions() { fQuitWithoutQuestions = true; }
	const PersonRecovery& Recovery() const { return fRecovery; }
	PeopleView* View() const { return fView; }
	BMenuBar* MenuBar() const { return fMenuBar; }
	BFilePanel* SavePanel() const { return fSavePanel.get(); }
	BFilePanel* ImportPanel() const { return fImportPanel.get(); }
	BFilePanel* ExportPanel() const { return fExportPanel.get(); }

private:
	void _InitGUI();
	void _MakeMenus();
	void _FitToView();
	void _SetRef(const entry_ref* ref);
	void _CreateChosenFile(BMessage* message);
	// Creates the file chosen in the save panel; created tells whether it
	// is new rather than an existing file to be replaced.
	static status_t _CreateFile(BDirectory& folder, const char* name, BFile* file, bool* created);
	static void _RemoveCreatedFile(BDirectory& folder, const char* name, const BFile& file);
	// The close question: true when the window may close.
	bool _AskToSave();
	void _RemoveLanguageFolderItem();
	void _AskAboutRecovered();
	void _ShowImportPanel();
	void _ShowExportPanel();
	void _ImportChosen(BMessage* message);
	void _ExportChosen(BMessage* message);
	void _CardsDone(BMessage* message);
	VCardWorker& _Cards();
	void _RelabelMenu(
	    int32 index, const char* titleKey, const char* const* itemKeys, int32 itemCount);

	bool fPaintedTold = false;
	std::unique_ptr<entry_ref> fRef;
	// A copy of fRef for threads that ask which file this window shows.
	mutable std::mutex fRefLock;
	entry_ref fShownRef;
	bool fHasShownRef = false;
	std::unique_ptr<BFilePanel> fSavePanel;
	std::unique_ptr<BFilePanel> fImportPanel;
	std::unique_ptr<BFilePanel> fExportPanel;
	// Reads and writes the vCard files; made for the first such job.
	std::unique_ptr<VCardWorker> fCards;
	BMenuItem* fCopyItem = nullptr;
	BMenuItem* fCutItem = nullptr;
	BMenuItem* fPasteItem = nullptr;
	BMenuItem* fRevertItem = nullptr;
	BMenuItem* fSaveItem = nullptr;
	BMenuItem* fUndoItem = nullptr;
	PeopleView* fView = nullptr;
	BMenuBar* fMenuBar = nullptr;
	PersonRecovery fRecovery;
	// The path of a recovered person's file that has gone, for the alert.
	std::string fGonePath;
	std::atomic<bool> fQuitWithoutQuestions { false };
};
