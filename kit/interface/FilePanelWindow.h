// The file panel's window: the folder's path with a parent-folder button,
// the listing (folders first, then files, by name), the name field with
// the keyboard focus, Cancel and Save or Open. In the open mode the name
// field shows the files chosen in the list, several as quoted names, and
// Open (or a double click on a file) sends their references; a name typed
// there names a file or folder of the shown folder. BFilePanel is its only
// user.
#pragma once

#include <string>
#include <vector>

#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/FilePanelMode.h>
#include <interface/FilePanelTexts.h>
#include <interface/Window.h>

class BStringView;
class BTextControl;
class FileListView;
class PushButton;

class FilePanelWindow : public BWindow {
public:
	// message: what the panel sends, its "refs" or "directory" and "name"
	// added; what 0 for the mode's own (B_REFS_RECEIVED, B_SAVE_REQUESTED).
	FilePanelWindow(BMessenger target, file_panel_mode mode, bool hideWhenDone,
	    bool allowMultipleSelection, const BMessage& message);

	void SetTarget(BMessenger target) { fTarget = target; }
	BMessenger Target() const { return fTarget; }
	// The folder shown; an unreadable one is shown with its error.
	void SetFolder(const std::string& path);
	const std::string& Folder() const { return fFolder; }
	void SetSaveText(const char* text);
	// Relabels the panel; its questions from now on use the texts too.
	void SetTexts(const FilePanelTexts& texts);
	const FilePanelTexts& Texts() const { return fTexts; }
	const char* SaveText() const;
	BTextControl* NameControl() const { return fName; }
	FileListView* List() const { return fList; }
	void Refresh() { SetFolder(fFolder); }
	// The alert the panel shows now (a refusal or the replace question),
	// and the text of the last refusal.
	BMessenger Question() const { return fQuestion; }
	const std::string& LastRefusal() const { return fLastRefusal; }

	void Show() override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// The names of the name field: one, or several in quotes.
	static std::vector<std::string> SplitNames(const std::string& text);
	static std::string JoinNames(const std::vector<std::string>& names);

private:
	void Save();
	void Open();
	void SendRefs(const std::vector<std::string>& names);
	void Pick(BMessage* message);
	void SendSave(const std::string& name);
	void Cancel();
	void Refuse(const std::string& text);
	void OpenFolder(const std::string& name);

	BMessenger fTarget;
	file_panel_mode fMode;
	bool fHideWhenDone;
	BMessage fMessage;
	std::string fFolder;
	std::string fPendingName;
	std::string fLastRefusal;
	BMessenger fQuestion;
	BStringView* fPath;
	FileListView* fList;
	BTextControl* fName;
	PushButton* fParent;
	PushButton* fCancel;
	PushButton* fSave;
	FilePanelTexts fTexts;
};
