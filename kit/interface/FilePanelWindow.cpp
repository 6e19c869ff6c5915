/*
 * Runs the panel: the buttons, the name field and the list send messages, which MessageReceived
 * turns into a check and then a reply to the target. Saving goes through Save and, when the name
 * is taken, through an alert whose answer comes back as another message. Opening goes through Open
 * or, on a double click, Pick, and both end in SendRefs. SetFolder alone changes fFolder, together
 * with the list and the path line, and typed names are joined to it. Replies to a choice are fresh
 * copies of fMessage, so the names of one answer do not pile up in the next.
 */
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/FileListView.h>
#include <interface/FilePanelWindow.h>
#include <interface/InterfaceDefs.h>
#include <interface/Invoker.h>
#include <interface/PushButton.h>
#include <interface/ScrollView.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <storage/EntryRef.h>
#include <support/PathParts.h>

namespace {

enum : uint32 {
	kMsgPanelSave = FourCC("_fSV"),
	kMsgPanelCancel = FourCC("_fCN"),
	kMsgPanelParent = FourCC("_fPR"),
	kMsgPanelReplace = FourCC("_fRP"),
};

constexpr float kWidth = 440;
constexpr float kHeight = 330;
// Counted in bytes, not characters: a name of 128 two-byte letters has 256 bytes and is refused.
constexpr int32 kMaxNameBytes = 255;

// The panel's content: it takes Escape, which the name field hands up.
class PanelView : public BView {
public:
	explicit PanelView(BRect frame)
	    : BView(frame, "panelview", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// A lone Escape byte counts; a longer sequence that begins with it goes on to BView. The
		// cancel is posted, so the panel hides after this key has been handled.
		if (numBytes == 1 && bytes[0] == B_ESCAPE)
			Looper()->PostMessage(kMsgPanelCancel);
		else
			BView::KeyDown(bytes, numBytes);
	}
};

// realpath follows links and removes "." and "..", but needs the path to exist. When it fails the
// path is kept as given, so a missing folder can still be shown with its error.
std::string
Absolute(const std::string& path)
{
	char resolved[PATH_MAX];
	if (realpath(path.c_str(), resolved) != nullptr)
		return resolved;
	return path;
}

} // namespace

// No folder is set here, so fFolder is empty until SetFolder; a Refresh before that lists "/". The
// labels are English until SetTexts replaces them.
FilePanelWindow::FilePanelWindow(BMessenger target, file_panel_mode mode, bool hideWhenDone,
    bool allowMultipleSelection, const BMessage& message)
    : BWindow(BRect(120, 120, 120 + kWidth, 120 + kHeight), mode == B_OPEN_PANEL ? "Open" : "Save",
        B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE)
    , fTarget(target)
    , fMode(mode)
    , fHideWhenDone(hideWhenDone)
    , fMessage(message)
{
	// Settled once here, so SendSave, SendRefs and the "old_what" of Cancel can use the code as it
	// stands.
	if (fMessage.what == 0)
		fMessage.what = mode == B_OPEN_PANEL ? B_REFS_RECEIVED : B_SAVE_REQUESTED;
	PanelView* view = new PanelView(Bounds());
	AddChild(view);
	fPath = new BStringView(BRect(10, 12, 330, 28), "path", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	view->AddChild(fPath);
	fParent = new PushButton(BRect(340, 8, 430, 31), "parent", "Parent folder",
	    new BMessage(kMsgPanelParent), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	view->AddChild(fParent);

	// The frame from 10, 40 to 430, 236 is shared with the scroll view. The list gives up 4 both
	// ways, 2 of them at the left and top through the move to 12, 42, and in its width also the
	// scroll bar and 1 more. Its height comes to 192.
	fList = new FileListView(BRect(0, 0, 430 - 10 - 4 - B_V_SCROLL_BAR_WIDTH - 1, 236 - 40 - 4));
	fList->MoveTo(12, 42);
	// A save has one name, so the save mode ignores what the caller allowed.
	fList->SetMultipleSelection(mode == B_OPEN_PANEL && allowMultipleSelection);
	BScrollView* scroll = new BScrollView("listscroll", fList, B_FOLLOW_ALL, 0, false, true);
	view->AddChild(scroll);
	fList->SetScrollBar(scroll->ScrollBar(B_VERTICAL));

	fName = new BTextControl(BRect(10, 248, 430, 268), "name", "Name:", "",
	    new BMessage(kMsgPanelSave), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	fName->SetDivider(std::ceil(fName->StringWidth("Name:")) + 8);
	view->AddChild(fName);

	fCancel = new PushButton(
	    BRect(250, 288, 334, 313), "cancel", "Cancel", new BMessage(kMsgPanelCancel));
	view->AddChild(fCancel);
	fSave = new PushButton(BRect(346, 288, 430, 313), "save",
	    mode == B_OPEN_PANEL ? "Open" : "Save", new BMessage(kMsgPanelSave));
	view->AddChild(fSave);
	fSave->MakeDefault(true);
	fName->TextView()->MakeFocus(true);
}

void
FilePanelWindow::SetFolder(const std::string& path)
{
	// Refresh passes fFolder itself as path; the new value is complete before the assignment, so
	// that is harmless. An empty path means the root.
	fFolder = Absolute(path.empty() ? "/" : path);
	std::string error;
	std::vector<FileListView::Entry> entries = FileListView::ListFolder(fFolder, &error);
	// A failed listing does not undo the change of folder: the list gets the error, and the parent
	// button works on from the new path.
	fList->SetEntries(std::move(entries), error);
	fPath->SetText(fFolder.c_str());
}

void
FilePanelWindow::SetTexts(const FilePanelTexts& texts)
{
	fTexts = texts;
	SetTitle((fMode == B_OPEN_PANEL ? fTexts.openTitle : fTexts.title).c_str());
	fParent->SetLabel(fTexts.parentFolder.c_str());
	fName->SetLabel(fTexts.nameLabel.c_str());
	fName->SetDivider(std::ceil(fName->StringWidth(fTexts.nameLabel.c_str())) + 8);
	fCancel->SetLabel(fTexts.cancel.c_str());
	fSave->SetLabel((fMode == B_OPEN_PANEL ? fTexts.open : fTexts.save).c_str());
}

void
FilePanelWindow::SetSaveText(const char* text)
{
	fName->SetText(text);
	BTextView* field = fName->TextView();
	// With the whole name selected, the next key typed replaces it.
	field->Select(0, field->TextLength());
}

const char*
FilePanelWindow::SaveText() const
{
	return fName->Text();
}

void
FilePanelWindow::Show()
{
	// The listing is read afresh each time the panel appears.
	if (IsHidden())
		Refresh();
	fName->TextView()->MakeFocus(true);
	// The first Show starts the loop and lets go of the lock: nothing after it.
	BWindow::Show();
}

void
FilePanelWindow::Refuse(const std::string& text)
{
	fLastRefusal = text;
	BAlert* alert = new BAlert(
	    "", text.c_str(), fTexts.ok.c_str(), nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	// Taken before Go, after which the alert runs on its own and may already be closed.
	fQuestion = BMessenger(alert);
	alert->Go(nullptr);
}

// The checks go from the text alone to the disk, and the first that fails ends the attempt with
// nothing sent.
void
FilePanelWindow::Save()
{
	std::string name = fName->Text();
	if (name.empty()) {
		Refuse(fTexts.noName);
		return;
	}
	// Joined to the folder, a name like "a/b" would save somewhere other than the folder shown.
	if (name.find('/') != std::string::npos) {
		Refuse(FilePanelTexts::Fill(fTexts.nameWithSlash, { name }));
		return;
	}
	if (name == "." || name == ".." || int32(name.size()) > kMaxNameBytes) {
		Refuse(FilePanelTexts::Fill(fTexts.unusableName, { name }));
		return;
	}
	struct stat st;
	std::string full = PathParts::Join(fFolder, name);
	// lstat does not follow links, so even a link to nowhere counts as existing and brings up the
	// question.
	if (lstat(full.c_str(), &st) != 0) {
		SendSave(name);
		return;
	}
	if (S_ISDIR(st.st_mode)) {
		Refuse(FilePanelTexts::Fill(fTexts.nameIsFolder, { name }));
		return;
	}
	// Go does not wait for the answer, so the name is kept for the reply to compare with the
	// field.
	fPendingName = name;
	BAlert* ask = new BAlert("", FilePanelTexts::Fill(fTexts.alreadyExists, { name }).c_str(),
	    fTexts.cancel.c_str(), fTexts.replace.c_str(), nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	fQuestion = BMessenger(ask);
	// The alert adds the pressed button as "which": 0 for Cancel, 1 for Replace.
	ask->Go(new BInvoker(new BMessage(kMsgPanelReplace), BMessenger(this)));
}

void
FilePanelWindow::SendSave(const std::string& name)
{
	entry_ref folder;
	struct stat st;
	// The folder is checked again at the moment of sending, as it may have gone since it was
	// listed. The first failure decides the reason shown.
	status_t status = stat(fFolder.c_str(), &st) != 0 ? BStatusFromErrno(errno)
	    : !S_ISDIR(st.st_mode)                        ? B_NOT_A_DIRECTORY
	                                                  : get_ref_for_path(fFolder.c_str(), &folder);
	if (status != B_OK) {
		Refuse(FilePanelTexts::Fill(fTexts.unusableFolder, { fFolder, BStatusString(status) }));
		return;
	}
	BMessage save(fMessage);
	save.AddRef("directory", &folder);
	save.AddString("name", name);
	fTarget.SendMessage(&save);
	if (fHideWhenDone && !IsHidden())
		Hide();
}

void
FilePanelWindow::Pick(BMessage* message)
{
	std::vector<std::string> names;
	std::string name;
	for (int32 i = 0; message->FindString("name", i, &name) == B_OK; i++)
		names.push_back(name);
	// A click on a folder leaves what was typed.
	if (names.empty())
		return;
	// A double click in the save mode just fills the field, so replacing a file still takes Save
	// and its question.
	if (fMode == B_SAVE_PANEL) {
		SetSaveText(names.front().c_str());
		return;
	}
	SetSaveText(JoinNames(names).c_str());
	if (message->GetInt32("clicks", 1) >= 2)
		SendRefs(names);
}

// Text that does not begin with a quote is one name, spaces included. Otherwise names stand in
// quotes, what lies between them is skipped, and a backslash takes the next character as it is:
// "a" "b\"c" gives a and b"c. No name returned is empty, so Open may look at its first character.
std::vector<std::string>
FilePanelWindow::SplitNames(const std::string& text)
{
	if (text.empty() || text.front() != '"')
		return text.empty() ? std::vector<std::string>() : std::vector<std::string> { text };
	std::vector<std::string> names;
	std::string name;
	bool inside = false;
	for (size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		if (inside && c == '\\' && i + 1 < text.size()) {
			name += text[++i];
		} else if (c == '"') {
			// "" names nothing.
			if (inside && !name.empty())
				names.push_back(name);
			name.clear();
			inside = !inside;
		} else if (inside) {
			name += c;
		}
	}
	// An unclosed quote still names what it holds.
	if (inside && !name.empty())
		names.push_back(name);
	return names;
}

// Writes what SplitNames reads back. A single name stays plain unless it begins with a quote,
// which SplitNames would take for the start of a list.
std::string
FilePanelWindow::JoinNames(const std::vector<std::string>& names)
{
	if (names.size() == 1 && !names.front().empty() && names.front().front() != '"')
		return names.front();
	std::string text;
	for (const std::string& name : names) {
		if (!text.empty())
			text += ' ';
		text += '"';
		for (char c : name) {
			if (c == '"' || c == '\\')
				text += '\\';
			text += c;
		}
		text += '"';
	}
	return text;
}

void
FilePanelWindow::Open()
{
	std::vector<std::string> names = SplitNames(fName->Text());
	if (names.empty()) {
		Refuse("Please choose a file.");
		return;
	}
	for (const std::string& name : names) {
		struct stat st;
		// A name beginning with "/" is a full path and is not joined to the folder.
		std::string full = name.front() == '/' ? name : PathParts::Join(fFolder, name);
		// stat follows links, so a link to a folder is entered like the folder itself.
		if (stat(full.c_str(), &st) != 0) {
			Refuse("There is no file named \"" + name + "\" here.");
			return;
		}
		// One folder typed or chosen alone is entered, as a double click does.
		if (S_ISDIR(st.st_mode) && names.size() == 1) {
			SetFolder(full);
			SetSaveText("");
			return;
		}
		if (S_ISDIR(st.st_mode)) {
			Refuse("\"" + name + "\" is a folder.");
			return;
		}
	}
	SendRefs(names);
}

void
FilePanelWindow::SendRefs(const std::vector<std::string>& names)
{
	BMessage open(fMessage);
	for (const std::string& name : names) {
		entry_ref ref;
		std::string full = name.front() == '/' ? name : PathParts::Join(fFolder, name);
		status_t status = get_ref_for_path(full.c_str(), &ref);
		if (status != B_OK) {
			Refuse("\"" + name + "\" cannot be opened: " + BStatusString(status) + ".");
			return;
		}
		open.AddRef("refs", &ref);
	}
	// Sent after the last reference was made, so a failure halfway sends nothing.
	fTarget.SendMessage(&open);
	if (fHideWhenDone && !IsHidden())
		Hide();
}

void
FilePanelWindow::Cancel()
{
	if (!IsHidden())
		Hide();
	BMessage cancel(B_CANCEL);
	// Carries the code a completed choice would have had, so a target can tell which request was
	// cancelled.
	cancel.AddInt32("old_what", int32(fMessage.what));
	fTarget.SendMessage(&cancel);
}

void
FilePanelWindow::OpenFolder(const std::string& name)
{
	SetFolder(PathParts::Join(fFolder, name));
}

void
FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgPanelSave:
		if (fMode == B_OPEN_PANEL)
			Open();
		else
			Save();
		break;
	case kMsgPanelCancel:
		Cancel();
		break;
	case kMsgPanelParent:
		SetFolder(PathParts::Folder(fFolder));
		break;
	case kMsgPanelOpenFolder:
		OpenFolder(message->GetString("name", ""));
		break;
	case kMsgPanelPickFile:
		Pick(message);
		break;
	case kMsgPanelReplace:
		// The name may have been edited while the question was up.
		if (message->GetInt32("which", 0) == 1 && fPendingName == fName->Text())
			SendSave(fPendingName);
		// Cleared whatever the answer was, so one question sends its name at most once.
		fPendingName.clear();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

bool
FilePanelWindow::QuitRequested()
{
	// The close box only hides the panel; the application quitting ends it.
	BMessage* current = CurrentMessage();
	// Outside message handling there is no current message, and the request counts as a real quit.
	if (current != nullptr && current->GetBool("zem:close_box", false)) {
		Cancel();
		return false;
	}
	return true;
}
