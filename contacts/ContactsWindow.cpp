#include "contacts/ContactsWindow.h"

#include <algorithm>
#include <cmath>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/ColumnHeaderView.h>
#include <interface/ColumnListView.h>
#include <interface/FilePanel.h>
#include <interface/InterfaceDefs.h>
#include <interface/Invoker.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>
#include <interface/PushButton.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <storage/AttributeIndex.h>
#include <storage/EntryRef.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <support/KeyCodes.h>

#include "base/MessageCodes.h"
#include "cards/CardFiles.h"
#include "cards/VCardWorker.h"
#include "contacts/ContactRows.h"
#include "contacts/LostContactsScanner.h"
#include "find/ContactIndex.h"
#include "find/ContactTrash.h"
#include "person/GroupNames.h"
#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "syncwindow/SyncStatusText.h"

namespace {

enum : uint32 {
	kMsgContactsChanged = FourCC("PZcc"),
	kMsgSearchChanged = FourCC("PZsf"),
	kMsgGroupPicked = FourCC("PZgp"),
	kMsgOpenContacts = FourCC("PZop"),
	kMsgSelectionMoved = FourCC("PZsm"),
	kMsgTrashAnswer = FourCC("PZta"),
	kMsgSettle = FourCC("PZst"),
};

constexpr float kWidth = 620;
constexpr float kHeight = 420;
constexpr float kMargin = 10;
constexpr float kRowTop = 10;
constexpr float kFieldHeight = 20;
constexpr float kStatusHeight = 18;
constexpr int32 kTrashButton = 1;
constexpr bigtime_t kFirstListWait = 1000000;
constexpr const char* kExportFileName = "contacts.vcf";

const char*
Text(const char* key)
{
	return gPrefs != nullptr ? gPrefs->GetText(key, false) : key;
}

// The field labels come from the language or the MIME record, as in the
// person windows.
const char*
FieldLabel(person_field field)
{
	return gPrefs != nullptr ? gPrefs->GetText(kPersonAttributes[field], true)
	                         : kPersonAttributes[field];
}

// The panel behind the controls, which the window finds by its name.
class ContactsView : public BView {
public:
	explicit ContactsView(BRect frame)
	    : BView(frame, ContactsWindow::kViewName, B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}
};

std::string
FileName(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ContactsWindow::ContactsWindow(std::shared_ptr<AttributeIndex> index,
    const std::string& peopleFolder, std::unique_ptr<ContactsPreload> preload)
    : BWindow(BRect(80, 80, 80 + kWidth, 80 + kHeight), "Contacts", B_TITLED_WINDOW,
        B_ASYNCHRONOUS_CONTROLS)
    , fIndex(std::move(index))
    , fChangePending(std::make_shared<std::atomic<bool>>(true))
{
	_InitGUI();
	_Translate();
	// A list made ahead is shown in the first frame as the cache file has
	// it, and the index is started only once that frame is on screen: its
	// check of the cache would otherwise compete with the window for the
	// cores. What the check finds changed follows as any change does.
	fPreload = std::move(preload);
	if (fPreload != nullptr)
		fFirstListTakenAt = _TakePreload();
	if (fFirstListTakenAt != 0)
		_ShowRows();
	if (fIndex == nullptr && fFirstListTakenAt == 0) {
		// Start() walks nothing on this thread; the walk runs behind it.
		if (AttributeIndex::Default() == nullptr)
			GroupNames::StartIndex();
		fIndex = AttributeIndex::Default();
	}
	if (fIndex != nullptr)
		_Attach();
	std::string folder = peopleFolder.empty() ? ContactIndex::PeopleFolder() : peopleFolder;
	fScanner = std::make_unique<LostContactsScanner>(folder, BMessenger(this));
	fScanner->Request();
}

ContactsWindow::~ContactsWindow()
{
	if (fIndex != nullptr)
		fIndex->RemoveChangeListener(fListener);
	fScanner.reset();
}

// Listens to the index. A list shown from the cache file stays until the
// index tells it changed; otherwise the list is taken from the index now.
void
ContactsWindow::_Attach()
{
	BMessenger self(this);
	std::shared_ptr<std::atomic<bool>> pending = fChangePending;
	// One notice waits at a time: a burst of changes costs one reload.
	fListener = fIndex->AddChangeListener([self, pending] {
		if (!pending->exchange(true))
			self.SendMessage(kMsgContactsChanged);
	});
	if (fFirstListTakenAt != 0) {
		// A change from here on posts a notice of its own; one that came
		// before is looked at now.
		fChangePending->store(false);
		if (fIndex->State() != IndexState::kStarting)
			_Reload();
		return;
	}
	// The first frame shows the whole list when the cache can give it in a
	// moment; otherwise what the first walk found so far, and the rest as
	// it comes.
	int64 prepared = 0;
	if (fIndex->State() == IndexState::kStarting)
		prepared = _Prepare();
	fIndex->WaitForCacheTried(kFirstListWait);
	if (prepared != 0)
		_TakePrepared(prepared);
	else
		_Reload();
}

// #pragma mark - Building

void
ContactsWindow::_InitGUI()
{
	BRect bounds = Bounds();
	ContactsView* view = new ContactsView(bounds);
	AddChild(view);

	float groupLeft = std::floor(bounds.Width() * 0.58f);
	fSearch = new BTextControl(BRect(kMargin, kRowTop, groupLeft - kMargin, kRowTop + kFieldHeight),
	    "search", "", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fSearch->SetModificationMessage(new BMessage(kMsgSearchChanged));
	view->AddChild(fSearch);

	fGroupMenu = new BPopUpMenu("groups");
	fGroupField
	    = new BMenuField(BRect(groupLeft, kRowTop, bounds.right - kMargin, kRowTop + kFieldHeight),
	        "group", "", fGroupMenu, B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	view->AddChild(fGroupField);

	float listLeft = kMargin;
	float listRight = bounds.right - kMargin - B_V_SCROLL_BAR_WIDTH - 2;
	fHeader = new ColumnHeaderView(BRect(listLeft + 1, 0, listRight - 1, 0), "columns");
	float headerTop = kRowTop + kFieldHeight + 10;
	fHeader->ResizeTo(listRight - listLeft - 2, fHeader->PreferredHeight() - 1);
	fHeader->MoveTo(listLeft + 1, headerTop);
	view->AddChild(fHeader);

	float listTop = headerTop + fHeader->PreferredHeight();
	float listBottom = bounds.bottom - kMargin - kStatusHeight - 4;
	fList = new ColumnListView(
	    BRect(0, 0, listRight - listLeft - 2, listBottom - listTop - 1), "contacts", fHeader);
	fList->MoveTo(listLeft + 1, listTop + 1);
	fList->SetInvocationMessage(new BMessage(kMsgOpenContacts));
	fList->SetSelectionMessage(new BMessage(kMsgSelectionMoved));
	BScrollView* scroll = new BScrollView("listscroll", fList, B_FOLLOW_ALL, 0, false, true);
	view->AddChild(scroll);
	fList->SetScrollBar(scroll->ScrollBar(B_VERTICAL));

	// The export button sits at the right of the status line; its label's
	// width is set when the language is.
	fExportButton = new PushButton(BRect(0, 0, 0, kStatusHeight + 4), "export", "",
	    new BMessage(kMsgExportContacts), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	view->AddChild(fExportButton);
	fStatus = new BStringView(BRect(kMargin, bounds.bottom - kMargin - kStatusHeight,
	                              bounds.right - kMargin, bounds.bottom - kMargin),
	    "status", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	view->AddChild(fStatus);

	float total = listRight - listLeft - 2;
	fHeader->SetColumns(
	    { { "", std::floor(total * 0.30f), 60 }, { "", std::floor(total * 0.30f), 40 },
	        { "", std::floor(total * 0.18f), 40 }, { "", std::floor(total * 0.22f), 40 } });
	fSearch->TextView()->MakeFocus(true);
}

void
ContactsWindow::_Translate()
{
	SetTitle(Text("Find Contacts"));
	fSearch->SetLabel(Text("Search"));
	fSearch->SetDivider(std::ceil(fSearch->StringWidth(Text("Search"))) + 8);
	fGroupField->SetLabel(FieldLabel(kFieldGroup));
	fGroupField->SetDivider(std::ceil(fGroupField->StringWidth(FieldLabel(kFieldGroup))) + 8);
	fHeader->SetColumnTitle(0, FieldLabel(kFieldName));
	fHeader->SetColumnTitle(1, FieldLabel(kFieldEmail));
	fHeader->SetColumnTitle(2, Text("Phone"));
	fHeader->SetColumnTitle(3, FieldLabel(kFieldGroup));
	_PlaceExportButton();
	_RebuildGroups();
	_ShowStatus();
	_ShowSyncStatus();
}

void
ContactsWindow::Show()
{
	fSearch->TextView()->MakeFocus(true);
	BWindow::Show();
}

// #pragma mark - Contents

void
ContactsWindow::_Reload()
{
	fChangePending->store(false);
	if (fIndex == nullptr)
		return;
	// The list shown from the cache file stands while the index serves
	// exactly that file, and while it is still checking it.
	if (fFirstListTakenAt != 0) {
		if (fIndex->ServesCache(fFirstListTakenAt) || fIndex->State() == IndexState::kStarting)
			return;
		fFirstListTakenAt = 0;
	}
	std::vector<IndexedFile> files;
	fIndex->Files(&files);
	if (fContacts.Update(std::move(files)))
		_TakeContacts();
	else if (!fRowsShown)
		_ShowRows();
	// A file that lost its fields makes no notice of its own; the folder
	// is looked at again whenever anything changed.
	if (fScanner != nullptr)
		fScanner->Request();
}

// While the index checks its cache, the contacts of the cache as it was
// written are made here: when the check finds it right (nearly always) the
// index serves exactly these files and the first frame waits for the check
// alone, not for the check and then the contacts. Nothing of this is shown
// unchecked. Returns the cache's time, 0 when there was none to read.
int64
ContactsWindow::_Prepare()
{
	std::vector<IndexedFile> written;
	int64 takenAt = 0;
	if (ContactIndex::ReadUncheckedCache(*fIndex, &written, &takenAt) != B_OK)
		return 0;
	fContacts.UpdateFirst(std::move(written), _VisibleRows());
	_RebuildTable();
	fGroups = fContacts.Groups();
	_RebuildGroups();
	return takenAt;
}

// The same, made ahead while the program connected to the screen, and
// shown before the index checked it: it is kept while the index serves
// exactly that cache (_Reload).
int64
ContactsWindow::_TakePreload()
{
	std::unique_ptr<PreparedContacts> prepared = fPreload->Take(kFirstListWait);
	if (prepared == nullptr)
		return 0;
	fPreload.reset();
	fSearches.Forget();
	fContacts = std::move(prepared->contacts);
	fRowTable = std::move(prepared->rows);
	if (fContacts.OrderedCount() < _VisibleRows())
		fContacts.Settle();
	// The group menu is not seen in the first frame either.
	if (fContacts.Settled()) {
		_RebuildTable();
		fGroups = fContacts.Groups();
		_RebuildGroups();
	}
	return prepared->takenAt;
}

// The rows the list can show at once, and one more that may peek in.
size_t
ContactsWindow::_VisibleRows() const
{
	return size_t(std::ceil((fList->Bounds().Height() + 1) / fList->RowHeight())) + 1;
}

// The first frame may show a list of which only the first rows were put in
// order; the rest is done before anything else can look at it.
void
ContactsWindow::_Settle()
{
	if (fContacts.Settled())
		return;
	fContacts.Settle();
	_TakeContacts();
}

void
ContactsWindow::_TakePrepared(int64 takenAt)
{
	// A change from here on posts a notice of its own.
	fChangePending->store(false);
	if (fIndex->ServesCache(takenAt))
		_ShowRows();
	else
		_Reload();
}

void
ContactsWindow::_TakeContacts()
{
	_RebuildTable();
	std::vector<std::string> groups = fContacts.Groups();
	if (groups != fGroups) {
		fGroups = std::move(groups);
		_RebuildGroups();
	}
	_ShowRows();
}

void
ContactsWindow::_TakeLost(BMessage* message)
{
	std::vector<Contact> lost;
	const char* path = nullptr;
	for (int32 i = 0; message->FindString("path", i, &path) == B_OK; i++) {
		Contact contact;
		contact.path = path;
		int32 loss = int32(ContactLoss::kNoFields);
		message->FindInt32("loss", i, &loss);
		contact.loss = ContactLoss(loss);
		lost.push_back(std::move(contact));
	}
	bool same = lost.size() == fLost.size()
	    && std::equal(
	        lost.begin(), lost.end(), fLost.begin(), [](const Contact& a, const Contact& b) {
		        return a.path == b.path && a.loss == b.loss;
	        });
	if (same)
		return;
	fLost = lost;
	fContacts.SetLost(fLost);
	_TakeContacts();
}

// One row per contact, made when the contacts change; a search only picks
// which of them show.
void
ContactsWindow::_RebuildTable()
{
	fSearches.Forget();
	fRowTable = ContactRows::Table(fContacts.Contacts());
}

void
ContactsWindow::_ShowRows()
{
	fShown = fSearches.Matching(fContacts, fFilter);
	std::vector<int32> order(fShown.begin(), fShown.end());
	fList->SetRows(fRowTable, std::move(order));
	fRowsShown = true;
	// Enter opens the best match without a trip to the list.
	if (fList->Selection().empty() && fList->CountRows() > 0)
		fList->Select(0);
	_ShowStatus();
}

void
ContactsWindow::_RebuildGroups()
{
	std::string chosen = fFilter.Group();
	while (fGroupMenu->CountItems() > 0)
		delete fGroupMenu->RemoveItem(int32(0));
	BMenuItem* all = new BMenuItem(Text("All Groups"), new BMessage(kMsgGroupPicked));
	fGroupMenu->AddItem(all);
	all->SetMarked(chosen.empty());
	bool found = chosen.empty();
	for (const std::string& group : fGroups) {
		BMessage* message = new BMessage(kMsgGroupPicked);
		message->AddString("group", group);
		BMenuItem* item = new BMenuItem(group.c_str(), message);
		fGroupMenu->AddItem(item);
		if (group == chosen) {
			item->SetMarked(true);
			found = true;
		}
	}
	// A group that lost its last member no longer narrows the list.
	if (!found) {
		fFilter.SetGroup(std::string());
		all->SetMarked(true);
	}
}

void
ContactsWindow::_ShowStatus()
{
	if (fStatus == nullptr || fList == nullptr)
		return;
	int32 current = fList->CurrentRow();
	const std::vector<Contact>& contacts = fContacts.Contacts();
	if (current >= 0 && size_t(current) < fShown.size()) {
		const Contact& contact = contacts[fShown[size_t(current)]];
		const char* key = nullptr;
		if (contact.loss == ContactLoss::kNoFields)
			key = "No Contact Fields Mark";
		else if (contact.loss == ContactLoss::kMissingCompanion)
			key = "Missing Companion Mark";
		if (key != nullptr) {
			fStatus->SetText(FormatTemplate(Text(key), contact.FileName().c_str()).c_str());
			return;
		}
	}
	std::string count = std::to_string(fShown.size());
	fStatus->SetText(FormatTemplate(Text("Contacts Count"), count.c_str()).c_str());
}

void
ContactsWindow::SetSearchText(const char* text)
{
	_Settle();
	fSearch->SetText(text);
	_TakeSearchText();
}

// A key in the search field is filtered in the turn that handles it, so
// that the field and the list are drawn and presented once, together; the
// field's modification message comes a turn later and finds nothing new.
void
ContactsWindow::_TakeSearchText()
{
	if (fSearchText == fSearch->Text())
		return;
	fSearchText = fSearch->Text();
	fFilter.SetText(fSearchText);
	_ShowRows();
}

void
ContactsWindow::SetGroup(const std::string& group)
{
	_Settle();
	fFilter.SetGroup(group);
	_RebuildGroups();
	_ShowRows();
}

std::vector<std::string>
ContactsWindow::SelectedPaths() const
{
	std::vector<std::string> paths = fList->SelectedKeys();
	return paths.empty() ? ShownPaths() : paths;
}

std::vector<std::string>
ContactsWindow::ShownPaths() const
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < fList->CountRows(); i++)
		paths.push_back(fList->RowAt(i).key);
	return paths;
}

// #pragma mark - Commands

void
ContactsWindow::OpenSelected()
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : fList->SelectedKeys()) {
		entry_ref ref;
		if (get_ref_for_path(path.c_str(), &ref) == B_OK)
			refs.AddRef("refs", &ref);
	}
	if (refs.IsEmpty())
		return;
	(fOpenTarget.IsValid() ? fOpenTarget : be_app_messenger).SendMessage(&refs);
}

void
ContactsWindow::AskToTrash()
{
	std::vector<std::string> paths = fList->SelectedKeys();
	if (paths.empty())
		return;
	std::string what;
	if (paths.size() == 1) {
		int32 index = fList->IndexOf(paths[0]);
		what = "'" + (index >= 0 ? fList->RowAt(index).cells[0] : FileName(paths[0])) + "'";
	} else
		what = FormatTemplate(Text("Contacts Count"), std::to_string(paths.size()).c_str());
	fTrashPending = paths;
	BAlert* alert = new BAlert("", FormatTemplate(Text("Move To Trash?"), what.c_str()).c_str(),
	    Text("Cancel"), Text("Move To Trash"), nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	alert->Go(new BInvoker(new BMessage(kMsgTrashAnswer), this));
}

void
ContactsWindow::_Trash(const std::vector<std::string>& paths)
{
	ContactTrash trash;
	std::string problems;
	for (const std::string& path : paths) {
		std::string trashed;
		std::string error;
		if (trash.Move(path, &trashed, &error) != B_OK)
			problems += error + "\n";
		else if (fIndex != nullptr)
			fIndex->NoteChanged(path.c_str());
	}
	if (problems.empty())
		return;
	problems.pop_back();
	BAlert* alert = new BAlert(
	    "", problems.c_str(), Text("OK"), nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
}

// #pragma mark - Messages

bool
ContactsWindow::_HandleKey(BMessage* message)
{
	const char* bytes = nullptr;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == '\0'
	    || bytes[1] != '\0')
		return false;
	uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
	if ((modifiers & (B_COMMAND_KEY | B_OPTION_KEY)) != 0)
		return false;
	bool inSearch = CurrentFocus() == fSearch->TextView();
	bool searchEmpty = fSearch->Text()[0] == '\0';
	switch (bytes[0]) {
	case B_UP_ARROW:
	case B_DOWN_ARROW:
	case B_PAGE_UP:
	case B_PAGE_DOWN:
	case B_HOME:
	case B_END:
		if (!inSearch)
			return false;
		fList->KeyDown(bytes, 1);
		return true;
	case B_ENTER:
		OpenSelected();
		return true;
	case B_ESCAPE:
		if (!searchEmpty)
			SetSearchText("");
		else {
			BMessage quit(B_QUIT_REQUESTED);
			PostMessage(&quit, this);
		}
		return true;
	case B_DELETE:
		if (inSearch && !searchEmpty)
			return false;
		AskToTrash();
		return true;
	default:
		return false;
	}
}

void
ContactsWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Whatever comes (a key, a scroll, a change, a command) sees the whole
	// list in order. Two come in the first turn and need no more than the
	// first rows: the first row's selection, and the folder look, which
	// puts every contact in order itself when it finds a lost file.
	if (message->what != kMsgSelectionMoved
	    && message->what != LostContactsScanner::kMsgLostContacts)
		_Settle();
	if (message->what == B_KEY_DOWN && _HandleKey(message))
		return;
	BWindow::DispatchMessage(message, handler);
	_TakeSearchText();
}

void
ContactsWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgContactsChanged:
		_Reload();
		break;
	case kMsgSettle:
		_Settle();
		break;
	case LostContactsScanner::kMsgLostContacts:
		_TakeLost(message);
		break;
	case kMsgSearchChanged:
		_TakeSearchText();
		break;
	case kMsgGroupPicked:
		SetGroup(message->GetString("group", ""));
		break;
	case kMsgOpenContacts:
		OpenSelected();
		break;
	case kMsgSelectionMoved:
		_ShowStatus();
		break;
	case kMsgTrashAnswer:
		if (message->GetInt32("which", -1) == kTrashButton)
			_Trash(fTrashPending);
		fTrashPending.clear();
		break;
	case kMsgTranslate:
		_Translate();
		break;
	case kMsgShowContacts:
		Activate();
		break;
	case kMsgExportContacts:
		AskToExport();
		break;
	case kMsgExportChosen:
		_ExportChosen(message);
		break;
	case VCardWorker::kMsgExported:
		_Exported(message);
		break;
	case kMsgSyncStatus:
		_TakeSyncStatus(message);
		break;
	default:
		BWindow::MessageReceived(message);
	}
}

void
ContactsWindow::QueueDrained()
{
	BWindow::QueueDrained();
	if (IsHidden())
		return;
	if (!fPaintedTold) {
		fPaintedTold = true;
		_FirstFramePainted();
	}
	if (fSettlePosted || fContacts.Settled())
		return;
	// After the first frame: it showed what it could before the rest was
	// ready.
	fSettlePosted = true;
	BMessage settle(kMsgSettle);
	PostMessage(&settle, this);
}

// The index's work, and what the application starts once a window is on
// screen, wait for the first frame.
void
ContactsWindow::_FirstFramePainted()
{
	if (fIndex == nullptr) {
		if (AttributeIndex::Default() == nullptr)
			GroupNames::StartIndex();
		fIndex = AttributeIndex::Default();
		if (fIndex != nullptr)
			_Attach();
	}
	if (be_app != nullptr)
		be_app->PostMessage(kMsgPainted);
}

bool
ContactsWindow::QuitRequested()
{
	// When the application asks, it is quitting already.
	if (be_app != nullptr && find_thread() != be_app->Thread())
		be_app->PostMessage(kMsgContactsClosed);
	return true;
}

// #pragma mark - Sync status

void
ContactsWindow::_TakeSyncStatus(const BMessage* message)
{
	fSyncStatus = std::make_unique<BMessage>(*message);
	if (fSyncLine == nullptr) {
		// The list gives up a line at the bottom; the count line and the
		// export button move up with it.
		float line = kStatusHeight + 2;
		BView* scroll = fList->Parent();
		scroll->ResizeBy(0, -line);
		fStatus->MoveBy(0, -line);
		fExportButton->MoveBy(0, -line);
		BRect bounds = Bounds();
		fSyncLine = new BStringView(BRect(kMargin, bounds.bottom - kMargin - kStatusHeight,
		                                bounds.right - kMargin, bounds.bottom - kMargin),
		    "sync", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
		fStatus->Parent()->AddChild(fSyncLine);
	}
	_ShowSyncStatus();
}

void
ContactsWindow::_ShowSyncStatus()
{
	if (fSyncLine != nullptr && fSyncStatus != nullptr)
		fSyncLine->SetText(SyncStatusText::Describe(*fSyncStatus).c_str());
}

// #pragma mark - Export

void
ContactsWindow::_PlaceExportButton()
{
	BRect bounds = Bounds();
	const char* label = Text("Export vCard");
	fExportButton->SetLabel(label);
	float width = std::ceil(PushButton::LabelWidth(fExportButton, label));
	float bottom = bounds.bottom - kMargin + 2;
	float right = bounds.right - kMargin;
	fExportButton->ResizeTo(width, kStatusHeight + 3);
	fExportButton->MoveTo(right - width, bottom - kStatusHeight - 3);
	fStatus->ResizeTo(right - width - 8 - kMargin, kStatusHeight);
}

void
ContactsWindow::AskToExport()
{
	if (fExportPanel == nullptr) {
		BMessenger target(this);
		fExportPanel = std::make_unique<BFilePanel>(
		    B_SAVE_PANEL, &target, nullptr, 0, false, new BMessage(kMsgExportChosen));
		BPath home;
		if (find_directory(B_USER_DIRECTORY, &home, false) == B_OK)
			fExportPanel->SetPanelDirectory(home.Path());
	}
	if (!fExportPanel->IsShowing())
		fExportPanel->SetSaveText(kExportFileName);
	fExportPanel->Show();
}

void
ContactsWindow::_ExportChosen(BMessage* message)
{
	std::string target;
	if (!CardFiles::ChosenPath(*message, &target))
		return;
	if (fCards == nullptr)
		fCards = std::make_unique<VCardWorker>(BMessenger(this), CardFiles::PeopleFolder());
	fCards->ExportFiles(SelectedPaths(), target, VCardVersion::k40);
}

void
ContactsWindow::_Exported(BMessage* message)
{
	status_t status = message->GetInt32("status", B_OK);
	if (status == B_OK)
		return;
	std::string text = FormatTemplate(Text("Export Failed"), message->GetString("path", ""));
	text += std::string(" ") + BStatusString(status) + ".";
	BAlert* alert = new BAlert(
	    "", text.c_str(), Text("OK"), nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
}
