// The save panel's window: the folder's path with a parent-folder button,
// the listing (folders first, then files, by name), the name field with
// the keyboard focus, Cancel and Save. BFilePanel is its only user.
#pragma once

#include <string>

#include <app/Messenger.h>
#include <interface/Window.h>

class BStringView;
class BTextControl;
class FileListView;
class PushButton;

class FilePanelWindow : public BWindow {
public:
	FilePanelWindow(BMessenger target, bool hideWhenDone);

	void SetTarget(BMessenger target) { fTarget = target; }
	BMessenger Target() const { return fTarget; }
	// The folder shown; an unreadable one is shown with its error.
	void SetFolder(const std::string& path);
	const std::string& Folder() const { return fFolder; }
	void SetSaveText(const char* text);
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

private:
	void Save();
	void SendSave(const std::string& name);
	void Cancel();
	void Refuse(const std::string& text);
	void OpenFolder(const std::string& name);

	BMessenger fTarget;
	bool fHideWhenDone;
	std::string fFolder;
	std::string fPendingName;
	std::string fLastRefusal;
	BMessenger fQuestion;
	BStringView* fPath;
	FileListView* fList;
	BTextControl* fName;
	PushButton* fSave;
};
