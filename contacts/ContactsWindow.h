// The contacts window: every Person file the attribute index knows, one row
// each (mini icon, name, e-mail, phone, group), sorted as the user's
// language sorts, narrowed at once by the search field and the group
// pop-up, and kept current by the index's change notices without losing
// the selection or the scroll position. Enter or a double click opens the
// selected persons (the application brings an open one to the front);
// Delete moves them to the trash after one question; Escape clears the
// search, then closes. Files in the people folder that lost their fields
// are listed with a mark and explained below the list, and how syncing goes
// in a line under that when sync is set up. Export vCard writes
// the selected contacts (or all shown) to one file. The window reads no
// folder itself: the index, LostContactsScanner and the vCard worker do.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <app/Messenger.h>
#include <interface/ColumnListView.h>
#include <interface/Window.h>

#include "contacts/ContactsPreload.h"
#include "find/ContactFilter.h"
#include "find/ContactList.h"
#include "find/SearchHistory.h"

class AttributeIndex;
class BFilePanel;
class BMenuField;
class BPopUpMenu;
class BStringView;
class BTextControl;
class LostContactsScanner;
class PushButton;
class VCardWorker;

class ContactsWindow : public BWindow {
public:
	// For the application: show the contacts window (once).
	static constexpr uint32 kMsgShowContacts = FourCC("PZcw");
	// Tells the application the window closed, so that it ends when no
	// person window is left.
	static constexpr uint32 kMsgContactsClosed = FourCC("PZcx");
	static constexpr const char* kViewName = "ContactsView";
	// The export button's message, and the save panel's answer.
	static constexpr uint32 kMsgExportContacts = FourCC("PZxc");
	static constexpr uint32 kMsgExportChosen = FourCC("PZxf");
	// From the application while sync is set up: the last sync's time
	// ("when", int64, 0 before one completed) and "error" (empty when it
	// completed), shown in a line at the bottom.
	static constexpr uint32 kMsgSyncStatus = FourCC("PZss");
	// Tells the application the first frame is on screen.
	static constexpr uint32 kMsgPainted = FourCC("PZpf");

	// index null: the program's index, started if it is not yet. preload:
	// the first list made ahead from the index's cache file, if any.
	explicit ContactsWindow(std::shared_ptr<AttributeIndex> index = nullptr,
	    const std::string& peopleFolder = std::string(),
	    std::unique_ptr<ContactsPreload> preload = nullptr);
	~ContactsWindow() override;

	// The paths of the selected contacts, or of every contact shown when
	// none is selected, in the list's order. For commands on a choice of
	// contacts (opening, moving to the trash, exporting).
	std::vector<std::string> SelectedPaths() const;
	// The paths shown, in order.
	std::vector<std::string> ShownPaths() const;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void QueueDrained() override;
	bool QuitRequested() override;
	void Show() override;

	// Where opened contacts go as B_REFS_RECEIVED; the application unless
	// told otherwise.
	void SetOpenTarget(BMessenger target) { fOpenTarget = target; }
	void SetSearchText(const char* text);
	void SetGroup(const std::string& group);
	ColumnListView* List() const { return fList; }
	BTextControl* SearchField() const { return fSearch; }
	// Opens the selected contacts; for Enter and the list's invocation.
	void OpenSelected();
	// Asks, then moves the selected contacts to the trash.
	void AskToTrash();
	// Asks where, then writes the selected contacts (every one shown when
	// none is selected) as vCards to one file, on a worker.
	void AskToExport();
	BFilePanel* ExportPanel() const { return fExportPanel.get(); }

private:
	void _InitGUI();
	void _Attach();
	void _FirstFramePainted();
	void _Translate();
	int64 _Prepare();
	int64 _TakePreload();
	void _TakePrepared(int64 takenAt);
	void _Reload();
	void _TakeContacts();
	size_t _VisibleRows() const;
	void _Settle();
	void _TakeLost(BMessage* message);
	void _RebuildTable();
	void _ShowRows();
	void _TakeSearchText();
	void _RebuildGroups();
	void _ShowStatus();
	void _Trash(const std::vector<std::string>& paths);
	bool _HandleKey(BMessage* message);
	void _PlaceExportButton();
	void _ExportChosen(BMessage* message);
	void _Exported(BMessage* message);
	void _TakeSyncStatus(const BMessage* message);
	void _ShowSyncStatus();

	std::shared_ptr<AttributeIndex> fIndex;
	// A first list made ahead that was not ready in time: its thread is
	// waited for when the window goes, not while it opens.
	std::unique_ptr<ContactsPreload> fPreload;
	int32 fListener = 0;
	std::shared_ptr<std::atomic<bool>> fChangePending;
	std::unique_ptr<LostContactsScanner> fScanner;
	ContactList fContacts;
	std::vector<Contact> fLost;
	ContactFilter fFilter;
	// The search text the filter was made of.
	std::string fSearchText;
	SearchHistory fSearches;
	std::vector<size_t> fShown;
	std::shared_ptr<const std::vector<ListRow>> fRowTable
	    = std::make_shared<const std::vector<ListRow>>();
	std::vector<std::string> fGroups;
	std::vector<std::string> fTrashPending;
	BMessenger fOpenTarget;

	BTextControl* fSearch = nullptr;
	BMenuField* fGroupField = nullptr;
	BPopUpMenu* fGroupMenu = nullptr;
	ColumnHeaderView* fHeader = nullptr;
	ColumnListView* fList = nullptr;
	BStringView* fStatus = nullptr;
	// Made with the first sync status: without sync the window has no line
	// for it.
	BStringView* fSyncLine = nullptr;
	std::unique_ptr<BMessage> fSyncStatus;
	PushButton* fExportButton = nullptr;
	std::unique_ptr<BFilePanel> fExportPanel;
	std::unique_ptr<VCardWorker> fCards;
	// Whether the status line tells of the last export rather than the count.
	bool fShowingExport = false;
	// Whether the list was given the rows of the table at all.
	bool fRowsShown = false;
	bool fSettlePosted = false;
	bool fPaintedTold = false;
	// The time of the cache file the shown list was made from, as long as
	// the list may be what that file holds; 0 otherwise.
	int64 fFirstListTakenAt = 0;
	std::string fExportStatus;
};
