// The file panel: a window listing a folder, with a name field, Cancel
// and Save or Open. In the save mode Save sends B_SAVE_REQUESTED with
// "directory" (the folder's entry_ref) and "name" to the target, after
// asking before an existing file is replaced; names that cannot be files
// are refused with an alert and the panel stays open. In the open mode
// Open sends B_REFS_RECEIVED with one "refs" per chosen file (several only
// when multiple selection is allowed); a name that is no file of the folder
// is refused the same way. Cancel and the close box hide the panel and
// send B_CANCEL. The panel's window runs in its own thread; every call here
// locks it.
#pragma once

#include <app/Messenger.h>
#include <interface/FilePanelMode.h>
#include <storage/EntryRef.h>
#include <storage/StorageDefs.h>

class BDirectory;
class BMessage;
class BRefFilter;
class BWindow;
class FilePanelWindow;
struct FilePanelTexts;

class BFilePanel {
public:
	// Without a target the panel answers the application; without a
	// folder it starts in the user's home folder.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
	    const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
	    bool allowMultipleSelection = true, BMessage* message = nullptr,
	    BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

	void Show();
	void Hide();
	bool IsShowing() const;
	BWindow* Window() const;
	file_panel_mode PanelMode() const { return fMode; }

	void SetTarget(BMessenger target);
	BMessenger Messenger() const;
	void SetSaveText(const char* text);
	void SetTexts(const FilePanelTexts& texts);
	void SetPanelDirectory(const char* path);
	void SetPanelDirectory(const entry_ref* ref);
	void SetPanelDirectory(const BDirectory* directory);
	void GetPanelDirectory(entry_ref* ref) const;
	// Lists the folder again.
	void Refresh();

private:
	file_panel_mode fMode;
	FilePanelWindow* fWindow;
	BMessenger fWindowMessenger;
	bool fShownOnce = false;
};
