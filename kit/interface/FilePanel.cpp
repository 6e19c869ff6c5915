/*
 * Controls a file panel's window from any thread through a messenger. Apart from construction,
 * first showing and destruction, calls lock the window with PanelLock and quietly do nothing, or
 * return an empty answer, once it is gone. The three SetPanelDirectory forms narrow down to the
 * one taking a path. fShownOnce separates the window's life before its first Show from the time
 * after.
 */
#include <cstdlib>
#include <memory>

#include <app/Application.h>
#include <app/Message.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelWindow.h>
#include <storage/Directory.h>
#include <storage/Entry.h>

namespace {

std::string
HomeFolder()
{
	const char* home = getenv("HOME");
	return home != nullptr && home[0] != '\0' ? home : "/";
}

std::string
PathOf(const entry_ref* ref)
{
	std::string path;
	if (ref == nullptr || get_path_for_ref(*ref, &path) != B_OK)
		return std::string();
	return path;
}

// Holds the panel's window locked for one call, if the window still lives.
class PanelLock {
public:
	// Keeps a reference to the messenger, which must outlive the lock; here it is the panel's own
	// member.
	explicit PanelLock(const BMessenger& window)
	    : fLocked(window.LockTarget())
	    , fWindow(window)
	{ }
	~PanelLock()
	{
		BLooper* looper = nullptr;
		if (fLocked && fWindow.Target(&looper) != nullptr && looper != nullptr)
			looper->Unlock();
	}
	explicit operator bool() const { return fLocked; }

private:
	bool fLocked;
	const BMessenger& fWindow;
};

} // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
    uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
    bool modal, bool hideWhenDone)
    : fMode(mode)
{
	// The panel owns message and frees it when the constructor ends; null becomes an empty
	// message.
	std::unique_ptr<BMessage> owned(message);
	fWindow = new FilePanelWindow(target != nullptr ? *target : be_app_messenger, mode,
	    hideWhenDone, allowMultipleSelection, owned != nullptr ? *owned : BMessage());
	fWindowMessenger = BMessenger(fWindow);
	std::string folder = PathOf(directory);
	// Home also stands in for a directory that has no path.
	fWindow->SetFolder(folder.empty() ? HomeFolder() : folder);
}

BFilePanel::~BFilePanel()
{
	if (!fShownOnce) {
		// Never run: the constructing thread still holds its lock.
		fWindow->Quit();
		return;
	}
	// Not a PanelLock, because Quit() takes the window and its lock away and leaves nothing to
	// unlock. If the window has already gone, nothing is done.
	if (fWindowMessenger.LockTarget())
		fWindow->Quit();
}

void
BFilePanel::Show()
{
	if (!fShownOnce) {
		fShownOnce = true;
		// Shown from a window's thread: the panel belongs to that window.
		BWindow* asking = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread()));
		// On a thread that runs no window the cast gives null and the panel gets no owner.
		if (asking != nullptr && asking != fWindow)
			fWindow->SetOwner(asking);
		fWindow->Show();
		return;
	}
	if (PanelLock lock { fWindowMessenger }) {
		if (fWindow->IsHidden())
			fWindow->Show();
		else
			fWindow->Activate();
	}
}

void
BFilePanel::Hide()
{
	if (PanelLock lock { fWindowMessenger }) {
		if (!fWindow->IsHidden())
			fWindow->Hide();
	}
}

bool
BFilePanel::IsShowing() const
{
	if (PanelLock lock { fWindowMessenger })
		return !fWindow->IsHidden();
	return false;
}

BWindow*
BFilePanel::Window() const
{
	// The pointer comes back without a lock, so the caller must lock it before use.
	return fWindowMessenger.IsValid() ? fWindow : nullptr;
}

void
BFilePanel::SetTexts(const FilePanelTexts& texts)
{
	if (PanelLock lock { fWindowMessenger })
		fWindow->SetTexts(texts);
}

void
BFilePanel::SetTarget(BMessenger target)
{
	if (PanelLock lock { fWindowMessenger })
		fWindow->SetTarget(target);
}

BMessenger
BFilePanel::Messenger() const
{
	if (PanelLock lock { fWindowMessenger })
		return fWindow->Target();
	return BMessenger();
}

void
BFilePanel::SetSaveText(const char* text)
{
	if (PanelLock lock { fWindowMessenger })
		fWindow->SetSaveText(text);
}

void
BFilePanel::SetPanelDirectory(const char* path)
{
	if (path == nullptr)
		return;
	if (PanelLock lock { fWindowMessenger })
		fWindow->SetFolder(path);
}

void
BFilePanel::SetPanelDirectory(const entry_ref* ref)
{
	std::string path = PathOf(ref);
	// A ref that gives no path leaves the current folder showing.
	if (!path.empty())
		SetPanelDirectory(path.c_str());
}

void
BFilePanel::SetPanelDirectory(const BDirectory* directory)
{
	BEntry entry;
	entry_ref ref;
	if (directory == nullptr || directory->GetEntry(&entry) != B_OK || entry.GetRef(&ref) != B_OK)
		return;
	SetPanelDirectory(&ref);
}

void
BFilePanel::GetPanelDirectory(entry_ref* ref) const
{
	if (ref == nullptr)
		return;
	// If the window is gone, ref keeps what the caller had in it.
	if (PanelLock lock { fWindowMessenger })
		get_ref_for_path(fWindow->Folder().c_str(), ref);
}

void
BFilePanel::Refresh()
{
	if (PanelLock lock { fWindowMessenger })
		fWindow->Refresh();
}
