#include "person/PeopleWindow.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Clipboard.h>
#include <interface/Alert.h>
#include <interface/FilePanel.h>
#include <interface/InterfaceDefs.h>
#include <interface/Invoker.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/PushButton.h>
#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>

#include "base/MessageCodes.h"
#include "base/PersonText.h"
#include "cards/CardFiles.h"
#include "cards/PersonIcons.h"
#include "cards/VCardWorker.h"
#include "contacts/ContactsWindow.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"
#include "person/ContactLossAlert.h"
#include "person/PeopleView.h"
#include "person/PersonFile.h"
#include "person/SavePanelTexts.h"
#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "syncwindow/SyncSettingsWindow.h"

namespace {

constexpr uint32 kWindowFlags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS;
const char* const kLanguageFolderLabel = "Create Language Folder";
constexpr int32 kLanguageFolderPosition = 3;

// The label keys by position; null marks a separator.
const char* const kFileKeys[] = { "New Person", "Open", "Close", nullptr, "Save", "Save As",
	"Revert", nullptr, "Import vCard", "Export vCard", nullptr, "Quit" };
const char* const kEditKeys[] = { "Undo", nullptr, "Cut", "Copy", "Paste", "Select All" };
const char* const kMiscKeys[] = { "Preferences", "About", "Sync Settings" };

// Asks the window itself, once it runs, to show the recovery alert.
constexpr uint32 kMsgAskAboutRecovered = FourCC("PWrq");
// Asks the window itself, once it runs, to tell of fields its file lost.
constexpr uint32 kMsgTellAboutLoss = FourCC("PWlo");
enum { kKeepRecovered = 0, kDiscardRecovered = 1 };

const char*
Text(const char* key)
{
	return gPrefs->GetText(key, false);
}

BMenuItem*
AddItem(BMenu* menu, const char* key, uint32 what, char shortcut = 0, uint32 modifiers = 0)
{
	BMenuItem* item = new BMenuItem(Text(key), new BMessage(what), shortcut, modifiers);
	menu->AddItem(item);
	return item;
}

} // namespace

PeopleWindow::PeopleWindow(BRect frame, const char* title, const entry_ref* ref)
    : BWindow(frame, title, B_TITLED_WINDOW, kWindowFlags)
{
	_SetRef(ref);
	SetTitle(fRef != nullptr ? fRef->name.c_str() : Text("New Person"));
	_InitGUI();
	if (fRef != nullptr)
		PostMessage(kMsgTellAboutLoss);
}

PeopleWindow::~PeopleWindow() = default;

void
PeopleWindow::_SetRef(const entry_ref* ref)
{
	fRef = ref != nullptr ? std::make_unique<entry_ref>(*ref) : nullptr;
	std::lock_guard<std::mutex> lock(fRefLock);
	fHasShownRef = ref != nullptr;
	fShownRef = ref != nullptr ? *ref : entry_ref();
}

bool
PeopleWindow::ShowsFile(const entry_ref& ref) const
{
	std::lock_guard<std::mutex> lock(fRefLock);
	return fHasShownRef && fShownRef == ref;
}

// #pragma mark - Building

void
PeopleWindow::_MakeMenus()
{
	fMenuBar = new BMenuBar(
	    Bounds(), "Main_MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);

	BMenu* file = new BMenu(Text("FileMenu"), B_ITEMS_IN_COLUMN);
	// Ctrl+N, Ctrl+W and Ctrl+Shift+S as in every other desktop editor.
	BMenuItem* newPerson = AddItem(file, "New Person", kMsgNewPerson, 'N');
	if (be_app != nullptr)
		newPerson->SetTarget(be_app);
	BMenuItem* open = AddItem(file, "Open", ContactsWindow::kMsgShowContacts, 'O');
	if (be_app != nullptr)
		open->SetTarget(be_app);
	AddItem(file, "Close", B_QUIT_REQUESTED, 'W');
	file->AddSeparatorItem();
	// Ctrl+S is what users of every other editor expect for saving.
	fSaveItem = AddItem(file, "Save", kMsgSave, 'S');
	fSaveItem->SetEnabled(false);
	AddItem(file, "Save As", kMsgSaveAs, 'S', B_SHIFT_KEY);
	fRevertItem = AddItem(file, "Revert", kMsgRevert, 'R');
	fRevertItem->SetEnabled(false);
	file->AddSeparatorItem();
	AddItem(file, "Import vCard", kMsgImportVCard);
	AddItem(file, "Export vCard", kMsgExportVCard);
	// Quit stays last, where every desktop program has it.
	file->AddSeparatorItem();
	AddItem(file, "Quit", B_QUIT_REQUESTED, 'Q');
	fMenuBar->AddItem(file);

	BMenu* edit = new BMenu(Text("EditMenu"), B_ITEMS_IN_COLUMN);
	fUndoItem = AddItem(edit, "Undo", kMsgUndo, 'Z');
	edit->AddSeparatorItem();
	fCutItem = AddItem(edit, "Cut", B_CUT, 'X');
	fCutItem->SetTarget(nullptr, this);
	fCopyItem = AddItem(edit, "Copy", B_COPY, 'C');
	fCopyItem->SetTarget(nullptr, this);
	fPasteItem = AddItem(edit, "Paste", B_PASTE, 'V');
	fPasteItem->SetTarget(nullptr, this);
	AddItem(edit, "Select All", kMsgSelectAll, 'A')->SetTarget(nullptr, this);
	fMenuBar->AddItem(edit);

	BMenu* misc = new BMenu(Text("MiscMenu"), B_ITEMS_IN_COLUMN);
	AddItem(misc, "Preferences", kMsgShowPreferences);
	AddItem(misc, "About", B_ABOUT_REQUESTED);
	BMenuItem* sync = AddItem(misc, "Sync Settings", SyncSettingsWindow::kMsgShowSyncSettings);
	if (be_app != nullptr)
		sync->SetTarget(be_app);
	if (!gPrefs->fLanguageFolderExists) {
		misc->AddSeparatorItem();
		misc->AddItem(new BMenuItem(kLanguageFolderLabel, new BMessage(kMsgCreateLanguageFolder)));
	}
	fMenuBar->AddItem(misc);

	AddChild(fMenuBar, ChildAt(0));
}

void
PeopleWindow::_InitGUI()
{
	_MakeMenus();
	float menuBottom = fMenuBar->Bounds().bottom;
	BRect frame = Frame();
	frame.OffsetTo(0, menuBottom + 1);
	fView = new PeopleView(frame, "PeopleView", fRef.get());
	ResizeBy(0, menuBottom + 1);
	Lock();
	AddChild(fView);
	Unlock();
	_FitToView();
}

void
PeopleWindow::_FitToView()
{
	float menuBottom = fMenuBar->Bounds().bottom;
	float width = 0;
	float height = 0;
	fView->MoveTo(0, menuBottom + 1);
	fView->GetPreferredSize(&width, &height);
	fView->ResizeToPreferred();
	ResizeTo(width - 2, height + menuBottom - 1);
}

void
PeopleWindow::QueueDrained()
{
	// What changed in this turn goes to the recovery file (the store
	// decides when to write); before the drawing, so that whoever waits in
	// Sync finds it noted.
	fRecovery.Note(fView, fRef.get());
	BWindow::QueueDrained();
	if (fPaintedTold || IsHidden())
		return;
	fPaintedTold = true;
	if (be_app != nullptr)
		be_app->PostMessage(kMsgPainted);
}

// #pragma mark - Menus

void
PeopleWindow::MenusBeginning()
{
	bool changed = fView->CheckSave();
	fSaveItem->SetEnabled(changed);
	fRevertItem->SetEnabled(changed);
	fUndoItem->SetEnabled(false);
	bool selected = fView->TextSelected();
	fCutItem->SetEnabled(selected);
	fCopyItem->SetEnabled(selected);
	bool text = false;
	if (be_clipboard->Lock()) {
		BMessage* data = be_clipboard->Data();
		type_code type = 0;
		text = data != nullptr && data->GetInfo("text/plain", &type) == B_OK && type == B_MIME_TYPE;
		be_clipboard->Unlock();
	}
	fPasteItem->SetEnabled(text);
	fView->BuildGroupMenu();
	_RemoveLanguageFolderItem();
}

void
PeopleWindow::_RemoveLanguageFolderItem()
{
	BMenu* misc = fMenuBar->SubmenuAt(2);
	if (!gPrefs->fLanguageFolderExists || misc == nullptr
	    || misc->FindItem(kLanguageFolderLabel) == nullptr)
		return;
	// The separator, then the command that moved up into its place.
	delete misc->RemoveItem(kLanguageFolderPosition);
	delete misc->RemoveItem(kLanguageFolderPosition);
}

// #pragma mark - Messages

void
PeopleWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgGroupChosen: {
		const char* group = message->GetString("group");
		if (group != nullptr)
			fView->SetField(kFieldGroup, group, false);
		break;
	}
	case kMsgSave:
		if (fRef != nullptr)
			fView->MessageReceived(message);
		else
			SaveAs();
		break;
	case kMsgSaveAs:
		SaveAs();
		break;
	case kMsgRevert:
	case kMsgSelectAll:
		fView->MessageReceived(message);
		break;
	case B_SAVE_REQUESTED:
		_CreateChosenFile(message);
		break;
	case B_ABOUT_REQUESTED:
	case kMsgShowPreferences:
		// The application owns the single preferences and about windows.
		be_app_messenger.SendMessage(message->what);
		break;
	case kMsgTranslate:
		TranslateGUI();
		gPrefs->SaveSettings();
		break;
	case kMsgUpdatePreviousIcons:
		if (auto* panel = dynamic_cast<PeopleZemView*>(fView->FindView("PeopleZemView")))
			panel->UpdatePreviousIcons();
		break;
	case kMsgColourApplied:
	case kMsgColourClosed:
		if (auto* panel = dynamic_cast<PeopleZemView*>(fView->FindView("PeopleZemView")))
			panel->PeopleZemUpdate(message->what == kMsgColourApplied ? message : nullptr);
		break;
	case kMsgCreateLanguageFolder:
		gPrefs->CreateLanguageFolder();
		break;
	case kMsgActivate:
		Activate(true);
		break;
	case kMsgFilesMayHaveChanged:
		fView->TakeOutsideChanges();
		break;
	case kMsgImportVCard:
		_ShowImportPanel();
		break;
	case kMsgExportVCard:
		_ShowExportPanel();
		break;
	case kMsgImportChosen:
		_ImportChosen(message);
		break;
	case kMsgExportChosen:
		_ExportChosen(message);
		break;
	case VCardWorker::kMsgImported:
	case VCardWorker::kMsgExported:
		_CardsDone(message);
		break;
	case kMsgAskAboutRecovered:
		_AskAboutRecovered();
		break;
	case kMsgTellAboutLoss: {
		std::string path;
		if (fRef != nullptr && get_path_for_ref(*fRef, &path) == B_OK)
			ContactLossAlert::ShowFor(path);
		break;
	}
	case kMsgRecoveryAnswer:
		if (message->GetInt32("which", kKeepRecovered) == kDiscardRecovered)
			fView->DiscardChanges();
		break;
	default:
		BWindow::MessageReceived(message);
	}
}

void
PeopleWindow::WindowActivated(bool active)
{
	// A user coming back finds what others saved meanwhile.
	if (active)
		fView->TakeOutsideChanges();
}

void
PeopleWindow::SetField(int32 index, const char* value)
{
	fView->SetField(index, value, true);
}

// #pragma mark - Saving

void
PeopleWindow::SaveAs()
{
	const char* name = fView->GetField(kFieldName);
	std::string fileName = PersonFile::DefaultFileName(name != nullptr ? name : "");
	if (fSavePanel == nullptr) {
		BMessenger target(this);
		fSavePanel = std::make_unique<BFilePanel>(B_SAVE_PANEL, &target);
		BPath home;
		if (find_directory(B_USER_DIRECTORY, &home, true) == B_OK) {
			std::string people = std::string(home.Path()) + "/people";
			if (BEntry(people.c_str()).Exists() || create_directory(people.c_str(), 0777) == B_OK)
				fSavePanel->SetPanelDirectory(people.c_str());
		}
	}
	// What the user typed into a panel already shown stays.
	if (!fSavePanel->IsShowing()) {
		fSavePanel->SetTexts(SavePanelTexts::FromLanguage());
		fSavePanel->SetSaveText(fileName.c_str());
	}
	fSavePanel->Show();
}

void
PeopleWindow::_CreateChosenFile(BMessage* message)
{
	entry_ref folderRef;
	const char* name = message->GetString("name");
	if (message->FindRef("directory", &folderRef) != B_OK || name == nullptr)
		return;
	BDirectory folder(&folderRef);
	if (folder.InitCheck() != B_OK)
		return;
	BFile file;
	bool created = false;
	// The panel refuses such names; a name that would lead into another
	// folder is refused here too, whoever sent it.
	status_t status = std::strchr(name, '/') != nullptr || name[0] == '\0'
	    ? B_BAD_VALUE
	    : _CreateFile(folder, name, &file, &created);
	if (status == B_OK)
		status = PersonFile(&file).SetFileType();
	entry_ref ref;
	if (status == B_OK)
		status = BEntry(&folder, name).GetRef(&ref);
	if (status != B_OK) {
		if (created)
			_RemoveCreatedFile(folder, name, file);
		std::string text = FormatTemplate("Could not create %s", name);
		text += std::string(": ") + BStatusString(status) + ".";
		(new BAlert("", text.c_str(), "Sorry", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
		    ->Go();
		return;
	}
	std::unique_ptr<entry_ref> previous = std::move(fRef);
	std::string title = Title();
	_SetRef(&ref);
	SetTitle(ref.name.c_str());
	if (fView->NewFile(fRef.get()) == B_OK)
		return;
	// The failure has been reported; the window stays as it was, and a file
	// made only for this save goes again.
	if (created)
		_RemoveCreatedFile(folder, name, file);
	_SetRef(previous.get());
	SetTitle(title.c_str());
}

status_t
PeopleWindow::_CreateFile(BDirectory& folder, const char* name, BFile* file, bool* created)
{
	*created = false;
	status_t status = folder.CreateFile(name, file, true);
	if (status == B_OK) {
		*created = true;
		return B_OK;
	}
	// The user chose to replace it in the panel.
	return status == B_FILE_EXISTS ? folder.CreateFile(name, file, false) : status;
}

void
PeopleWindow::_RemoveCreatedFile(BDirectory& folder, const char* name, const BFile& file)
{
	BEntry entry(&folder, name);
	struct stat made;
	struct stat now;
	// Only the very file made here, should another have taken its name.
	if (file.GetStat(&made) == B_OK && entry.GetStat(&now) == B_OK && made.st_dev == now.st_dev
	    && made.st_ino == now.st_ino)
		entry.Remove();
}

// #pragma mark - vCards

VCardWorker&
PeopleWindow::_Cards()
{
	if (fCards == nullptr)
		fCards = std::make_unique<VCardWorker>(BMessenger(this), CardFiles::PeopleFolder());
	return *fCards;
}

void
PeopleWindow::_ShowImportPanel()
{
	if (fImportPanel == nullptr) {
		BMessenger target(this);
		fImportPanel = std::make_unique<BFilePanel>(
		    B_OPEN_PANEL, &target, nullptr, 0, true, new BMessage(kMsgImportChosen));
	}
	fImportPanel->Show();
}

void
PeopleWindow::_ShowExportPanel()
{
	const char* name = fView->GetField(kFieldName);
	std::string base = name != nullptr && name[0] != '\0' ? name : Text("New Person");
	// Room for the extension within a file name's 255 bytes.
	std::string fileName = PersonFileName(base, 251) + ".vcf";
	if (fExportPanel == nullptr) {
		BMessenger target(this);
		fExportPanel = std::make_unique<BFilePanel>(
		    B_SAVE_PANEL, &target, nullptr, 0, false, new BMessage(kMsgExportChosen));
	}
	if (!fExportPanel->IsShowing())
		fExportPanel->SetSaveText(fileName.c_str());
	fExportPanel->Show();
}

void
PeopleWindow::_ImportChosen(BMessage* message)
{
	std::vector<std::string> paths;
	entry_ref ref;
	for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
		std::string path;
		if (get_path_for_ref(ref, &path) == B_OK)
			paths.push_back(path);
	}
	if (!paths.empty())
		_Cards().Import(std::move(paths));
}

void
PeopleWindow::_ExportChosen(BMessage* message)
{
	VCardWorker::ExportJob job;
	if (!CardFiles::ChosenPath(*message, &job.targetPath))
		return;
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const char* value = fView->GetField(index);
		job.record.fields[size_t(index)] = value != nullptr ? value : "";
	}
	PeopleZemView* panel = fView->IconPanel();
	job.largeIcon = panel != nullptr && panel->Model() != nullptr
	    ? PersonIcons::Indices(*panel->Model(), PeopleBitmapCreator::kLargeIcon)
	    : PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon);
	if (fRef != nullptr)
		get_path_for_ref(*fRef, &job.sourcePath);
	_Cards().Export(std::move(job));
}

void
PeopleWindow::_CardsDone(BMessage* message)
{
	std::string text;
	if (message->what == VCardWorker::kMsgImported) {
		be_app_messenger.SendMessage(kMsgFilesMayHaveChanged);
		text = VCardWorker::SummaryText(*message);
	} else {
		status_t status = message->GetInt32("status", B_OK);
		if (status == B_OK)
			return;
		text = FormatTemplate(Text("Export Failed"), message->GetString("path", ""));
		text += std::string(" ") + BStatusString(status) + ".";
	}
	const char* title
	    = message->what == VCardWorker::kMsgImported ? VCardWorker::kSummaryTitle : "";
	BAlert* alert = new BAlert(
	    title, text.c_str(), Text("OK"), nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go(nullptr);
}

// #pragma mark - Closing

bool
PeopleWindow::_AskToSave()
{
	const char* name = fView->GetField(kFieldName);
	std::string question = FormatTemplate(Text("Save Changes?"), name);
	BAlert* alert = new BAlert("", question.c_str(), Text("Cancel"), Text("Don't Save"),
	    Text("Save"), B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Asked while the application quits, from its thread: the user sees
	// which person the question is about.
	alert->SetOwner(this);
	Activate(true);
	switch (alert->Go()) {
	case 1:
		return true;
	case 2:
		if (fRef == nullptr) {
			SaveAs();
			return false;
		}
		// A failed save has said why; the window stays with the person.
		return fView->Save() == B_OK;
	default:
		return false;
	}
}

bool
PeopleWindow::QuitRequested()
{
	// The program is ending without questions: the unsaved values stay in
	// the recovery file for the next start.
	// What changed in this turn of the loop is kept before anything else.
	fRecovery.Note(fView, fRef.get());
	if (fQuitWithoutQuestions)
		return true;
	if (fView->CheckSave() && !_AskToSave())
		return false;
	// Saved, never changed or given up: nothing is left to recover.
	fRecovery.Forget();
	// When the application asks (it is quitting and asks every window),
	// asking it again would repeat every other window's question.
	if (be_app != nullptr && find_thread() != be_app->Thread())
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// #pragma mark - Translation

void
PeopleWindow::_RelabelMenu(
    int32 index, const char* titleKey, const char* const* itemKeys, int32 itemCount)
{
	BMenu* menu = fMenuBar->SubmenuAt(index);
	if (menu == nullptr) {
		std::printf("menu not found\n");
		return;
	}
	if (menu->Superitem() != nullptr)
		menu->Superitem()->SetLabel(Text(titleKey));
	for (int32 position = 0; position < itemCount; position++) {
		BMenuItem* item = menu->ItemAt(position);
		if (itemKeys[position] != nullptr && item != nullptr)
			item->SetLabel(Text(itemKeys[position]));
	}
}

void
PeopleWindow::TranslateGUI()
{
	if (fRef == nullptr) {
		// The change mark stays while the person is still unsaved.
		std::string title = Text("New Person");
		SetTitle(((fView->TitleMarked() ? "*" : "") + title).c_str());
	}
	_RelabelMenu(0, "FileMenu", kFileKeys, int32(std::size(kFileKeys)));
	_RelabelMenu(1, "EditMenu", kEditKeys, int32(std::size(kEditKeys)));
	_RelabelMenu(2, "MiscMenu", kMiscKeys, int32(std::size(kMiscKeys)));
	fView->TranslateGUI();
	_FitToView();
}

// #pragma mark - Recovery

void
PeopleWindow::SetRecoveryStore(std::shared_ptr<RecoveryStore> store)
{
	fRecovery.SetStore(std::move(store));
}

void
PeopleWindow::Recover(const std::string& recordName, const RecoveryRecord& record)
{
	fRecovery.Adopt(recordName, record);
	if (fRef == nullptr && !record.path.empty())
		fGonePath = record.path;
	PersonRecovery::Apply(record, fView);
	// Nothing differs from the file (it was saved elsewhere meanwhile).
	if (!fView->CheckSave()) {
		fRecovery.Forget();
		return;
	}
	PostMessage(kMsgAskAboutRecovered);
}

void
PeopleWindow::_AskAboutRecovered()
{
	std::string name = fRef != nullptr ? fRef->name : std::string(fView->GetField(kFieldName));
	if (name.empty())
		name = Text("New Person");
	std::string text = fGonePath.empty()
	    ? FormatTemplate(Text("Recovered Changes"), name.c_str())
	    : FormatTemplate(Text("Recovered Without File"), fGonePath.c_str());
	BAlert* alert = new BAlert(
	    "", text.c_str(), Text("Keep"), Text("Discard"), nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Enter, Escape and the close box all keep; only a deliberate choice
	// throws the changes away.
	alert->ButtonAt(kDiscardRecovered)->MakeDefault(false);
	alert->ButtonAt(kKeepRecovered)->MakeDefault(true);
	const char* discard = Text("Discard");
	if (discard[0] >= 'A' && discard[0] <= 'Z' && discard[0] != Text("Keep")[0])
		alert->SetShortcut(kDiscardRecovered, char(discard[0] - 'A' + 'a'));
	alert->Go(new BInvoker(new BMessage(kMsgRecoveryAnswer), BMessenger(this)));
}
