#include "person/PeopleView.h"

#include <algorithm>
#include <sys/stat.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/Bitmap.h>
#include <interface/Font.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>
#include <interface/StringView.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <storage/AttributeIndex.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/StorageIO.h>

#include "about/RuzuView.h"
#include "base/MessageCodes.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"
#include "person/GroupNames.h"
#include "person/PersonFile.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"

namespace {

constexpr float kFirstTop = 10;
constexpr float kRowHeight = 16;
constexpr float kRowGap = 10;
constexpr float kRowPitch = kRowHeight + kRowGap;
constexpr float kLabelEdge = 10;
constexpr float kBoxWidth = 250;
constexpr float kLeastIconColumn = 28;
constexpr float kGroupButtonRoom = 15;
constexpr float kGroupGap = 8;
constexpr float kGroupOffset = 2;
constexpr float kIconRowHeight = 22;
constexpr float kMascotWidth = 250;
constexpr float kMascotHeight = 52;

const char* const kGroupKey = "META:group";

void
SetShown(BView* view, bool shown)
{
	bool hidden = view->IsHidden(view->Parent());
	if (shown && hidden)
		view->Show();
	else if (!shown && !hidden)
		view->Hide();
}

} // namespace

// Where every child goes for the current settings: the one arithmetic of
// the first layout and of every re-layout.
struct PeopleView::Layout {
	struct Row {
		BRect label;
		BRect control;
		bool shown = false;
	};

	float labelColumn = 0;
	float groupButtonWidth = 0;
	Row rows[kPersonFieldCount];
	BRect groupButton;
	BRect iconPanel;
	bool iconShown = false;
	float width = 0;
	float height = 0;
};

PeopleView::PeopleView(BRect frame, const char* name, const entry_ref* ref)
    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW | B_FRAME_EVENTS)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	_OpenFile(ref);
	fKnowsStored = fFile != nullptr;
}

PeopleView::~PeopleView() = default;

void
PeopleView::_OpenFile(const entry_ref* ref)
{
	fFile.reset();
	fWriteStatus = B_OK;
	fFileName.clear();
	if (ref == nullptr)
		return;
	fFileName = ref->name;
	fFile = std::make_unique<BFile>(ref, B_READ_WRITE);
	fWriteStatus = fFile->InitCheck();
	// A file we may read but not write still shows its values.
	if (fWriteStatus != B_OK)
		fFile->SetTo(ref, B_READ_ONLY);
}

void
PeopleView::_FollowReplacedFile()
{
	struct stat own;
	struct stat named;
	// Still linked, the open file is ours wherever it went: a save into
	// it is refused rather than written over whatever took its name.
	if (fFile == nullptr || fFile->GetStat(&own) != B_OK || own.st_nlink > 0)
		return;
	std::string path = fFile->PathName();
	if (StorageIO::Stat(path.c_str(), &named) != 0
	    || (named.st_dev == own.st_dev && named.st_ino == own.st_ino))
		return;
	entry_ref ref;
	if (get_ref_for_path(path.c_str(), &ref) == B_OK)
		_OpenFile(&ref);
}

void
PeopleView::TakeOutsideChanges()
{
	// Only values read from or saved into this file tell what changed.
	if (fFile == nullptr || fFields[0] == nullptr || !fKnowsStored)
		return;
	_FollowReplacedFile();
	if (fFile->InitCheck() != B_OK)
		return;
	PersonFile file(fFile.get());
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		TTextControl* field = fFields[index];
		std::string stored;
		// A field that cannot be read now keeps what it shows.
		if (field == nullptr || file.ReadField(index, &stored) != B_OK
		    || stored == fStored[size_t(index)])
			continue;
		fStored[size_t(index)] = stored;
		if (field->Changed()) {
			field->SetOriginal(stored.c_str());
		} else {
			field->SetText(stored.c_str());
			field->Update();
		}
	}
	if (fTitleMarked && !CheckSave() && Window() != nullptr && Window()->Title()[0] == '*') {
		std::string title = Window()->Title() + 1;
		Window()->SetTitle(title.c_str());
		fTitleMarked = false;
	}
}

std::string
PeopleView::_ReadField(int32 index) const
{
	std::string text;
	if (fFile != nullptr && fFile->InitCheck() == B_OK)
		PersonFile(fFile.get()).ReadField(index, &text);
	return text;
}

// #pragma mark - Layout

// W, the label column: as wide as the widest label shown, at least 28 with
// the icon panel, and room for the group button with the group field.
void
PeopleView::_PlanLabelColumn(const BFont& font, Layout* layout) const
{
	float& W = layout->labelColumn;
	for (int32 index = 0; index < kLabelledFields; index++) {
		if (gPrefs->fFieldVisibility[index])
			W = std::max(W, font.StringWidth(gPrefs->GetFieldName(index)));
	}
	layout->iconShown = gPrefs->fIconVisible;
	if (layout->iconShown)
		W = std::max(W, kLeastIconColumn);
	layout->groupButtonWidth
	    = font.StringWidth(gPrefs->GetText(kGroupKey, true)) + kGroupButtonRoom;
	if (gPrefs->fFieldVisibility[kFieldGroup])
		W = std::max(W, layout->groupButtonWidth);
}

PeopleView::Layout
PeopleView::_PlanLayout() const
{
	BFont font(*be_plain_font);
	auto width = [&font](const char* key) { return font.StringWidth(gPrefs->GetText(key, true)); };
	auto visible = [](int32 index) { return gPrefs->fFieldVisibility[index].load(); };

	Layout layout;
	_PlanLabelColumn(font, &layout);
	const float W = layout.labelColumn;
	const float G = layout.groupButtonWidth;

	float top = kFirstTop;
	float bottom = top + kRowHeight;
	auto nextRow = [&](float gap) {
		top = bottom + gap;
		bottom = top + kRowHeight;
	};
	auto usualLabel = [&](int32 index) {
		return BRect(W - width(kPersonAttributes[index]) + kLabelEdge, top, W + kLabelEdge, bottom);
	};
	auto usualRow = [&](int32 index) {
		Layout::Row& row = layout.rows[index];
		row.shown = visible(index);
		row.label = usualLabel(index);
		row.control = BRect(W + kLabelEdge, top, W + kLabelEdge + kBoxWidth, bottom);
		if (!row.shown)
			bottom -= kRowPitch;
	};

	for (int32 index = kFieldName; index <= kFieldCity; index++, nextRow(kRowGap))
		usualRow(index);

	// State and ZIP share a row when both are shown.
	Layout::Row& state = layout.rows[kFieldState];
	Layout::Row& zip = layout.rows[kFieldZip];
	float zipWidth = width(kPersonAttributes[kFieldZip]);
	usualRow(kFieldState);
	zip.shown = visible(kFieldZip);
	if (state.shown && zip.shown)
		state.control.right = state.control.left + 2 * (kBoxWidth - (zipWidth + 20)) / 3;
	if (state.shown) {
		float left = state.control.right + kLabelEdge;
		zip.label = BRect(left, top, left + zipWidth, bottom);
		zip.control = BRect(zip.label.right, top, W + kLabelEdge + kBoxWidth, bottom);
	} else {
		nextRow(kRowGap);
		usualRow(kFieldZip);
		// usualRow gave the row back already when hidden.
	}
	nextRow(kRowGap);

	for (int32 index = kFieldCountry; index <= kFieldUrl; index++, nextRow(kRowGap))
		usualRow(index);

	// The group row follows the URL row closer, and its field sits lower.
	top = top - kRowGap + kGroupGap;
	bottom = top + kRowHeight;
	Layout::Row& group = layout.rows[kFieldGroup];
	group.shown = visible(kFieldGroup);
	layout.groupButton = BRect(W - G + 8, top, W + 23, bottom);
	group.control = BRect(
	    W + kLabelEdge, top + kGroupOffset, W + kLabelEdge + kBoxWidth, bottom + kGroupOffset);
	bottom += kGroupOffset;
	if (!group.shown)
		bottom -= kRowPitch;

	nextRow(kRowGap);
	bottom = top + kIconRowHeight;
	layout.iconPanel = BRect(W - 8, top, W + kLabelEdge + kBoxWidth, bottom);
	if (!layout.iconShown)
		bottom -= kIconRowHeight + kRowGap;

	if (W == 0) {
		layout.width = kMascotWidth;
		layout.height = kMascotHeight;
	} else {
		layout.width = W + kLabelEdge + kBoxWidth + 10;
		layout.height = bottom + 10;
	}
	return layout;
}

void
PeopleView::AttachedToWindow()
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	Layout layout = _PlanLayout();

	fGroupMenu = new BPopUpMenu(gPrefs->GetText(kGroupKey, true), true, true, B_ITEMS_IN_COLUMN);
	fGroupMenu->SetRadioMode(false);

	fMascot = new RuzuView();
	bool onlyMascot = layout.labelColumn == 0;
	if (!onlyMascot)
		fMascot->Hide();
	fMascot->Visibility(onlyMascot);
	AddChild(fMascot);

	_CreateChildren(layout);
	fPreferredWidth = layout.width;
	fPreferredHeight = layout.height;
	_FocusFirstField();
}

void
PeopleView::_FocusFirstField()
{
	// What the user types into a window that has just opened goes to its
	// first field (the name, unless it is hidden) instead of nowhere.
	for (TTextControl* field : fFields) {
		if (field != nullptr && !field->IsHidden()) {
			field->MakeFocus(true);
			return;
		}
	}
}

void
PeopleView::_CreateChildren(const Layout& layout)
{
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const Layout::Row& row = layout.rows[index];
		const char* attribute = kPersonAttributes[index];
		BView* label = nullptr;
		if (index == kFieldGroup) {
			fGroupField = new BMenuField(layout.groupButton, "groupMF", ":", fGroupMenu,
			    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
			fGroupField->SetDivider(0);
			AddChild(fGroupField);
			label = fGroupField;
		} else {
			fLabels[index] = new BStringView(row.label, attribute, gPrefs->GetText(attribute, true),
			    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
			AddChild(fLabels[index]);
			fLabels[index]->MoveBy(0, 1);
			label = fLabels[index];
		}
		std::string value = _ReadField(index);
		fStored[size_t(index)] = value;
		fFields[index] = new TTextControl(row.control, index == kFieldGroup ? "" : ":",
		    kFieldMaxBytes, value.c_str(), kMsgFieldChanged, kMsgFieldBase + index);
		fFields[index]->SetTarget(this);
		AddChild(fFields[index]);
		if (!row.shown) {
			fFields[index]->Hide();
			label->Hide();
		}
	}
	BFile* file = fFile != nullptr && fFile->InitCheck() == B_OK ? fFile.get() : nullptr;
	fIconPanel = new PeopleZemView(layout.iconPanel, file);
	AddChild(fIconPanel);
	if (!layout.iconShown)
		fIconPanel->Hide();
}

void
PeopleView::_ApplyLayout(const Layout& layout)
{
	for (int32 index = 0; index < kLabelledFields; index++) {
		const Layout::Row& row = layout.rows[index];
		BStringView* label = fLabels[index];
		label->MoveTo(row.label.left, row.label.top + 1);
		label->ResizeTo(row.label.Width(), row.label.Height());
		label->SetText(gPrefs->GetText(kPersonAttributes[index], true));
		SetShown(label, row.shown);
	}
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const Layout::Row& row = layout.rows[index];
		fFields[index]->MoveTo(row.control.LeftTop());
		fFields[index]->ResizeTo(row.control.Width(), row.control.Height());
		SetShown(fFields[index], row.shown);
	}
	fGroupField->MoveTo(layout.groupButton.LeftTop());
	fGroupField->ResizeTo(layout.groupButton.Width(), layout.groupButton.Height());
	fGroupField->MenuItem()->SetLabel(gPrefs->GetText(kGroupKey, true));
	fGroupField->Invalidate();
	SetShown(fGroupField, layout.rows[kFieldGroup].shown);
	fIconPanel->MoveTo(layout.iconPanel.LeftTop());
	SetShown(fIconPanel, layout.iconShown);
}

void
PeopleView::_ShowMascot(bool show)
{
	if (show) {
		fMascot->Visibility(true);
		SetShown(fMascot, true);
	} else if (fMascot->IsVisible()) {
		fMascot->Visibility(false);
		SetShown(fMascot, false);
	}
}

void
PeopleView::TranslateGUI()
{
	if (fFields[0] == nullptr)
		return;
	Layout layout = _PlanLayout();
	_ShowMascot(layout.labelColumn == 0);
	_ApplyLayout(layout);
	fPreferredWidth = layout.width;
	fPreferredHeight = layout.height;
	Invalidate();
}

void
PeopleView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fPreferredWidth;
	if (height != nullptr)
		*height = fPreferredHeight;
}

void
PeopleView::ResizeToPreferred()
{
	ResizeTo(fPreferredWidth, fPreferredHeight);
}

// #pragma mark - Fields and change state

void
PeopleView::MessageReceived(BMessage* message)
{
	// Codes of no concern here are dropped, not handed on.
	switch (message->what) {
	case kMsgSave:
		Save();
		break;
	case kMsgRevert:
		_Revert();
		break;
	case kMsgSelectAll:
		_SelectAll();
		break;
	case kMsgFieldChanged:
		UpdateChangedIfNeeded();
		break;
	default:
		break;
	}
}

TTextControl*
PeopleView::FieldAt(int32 index) const
{
	return index >= 0 && index < kPersonFieldCount ? fFields[index] : nullptr;
}

BStringView*
PeopleView::LabelAt(int32 index) const
{
	return index >= 0 && index < kLabelledFields ? fLabels[index] : nullptr;
}

const char*
PeopleView::GetField(int32 index) const
{
	TTextControl* field = FieldAt(index);
	return field != nullptr ? field->Text() : nullptr;
}

void
PeopleView::SetField(int32 index, const char* value, bool replace)
{
	TTextControl* field = FieldAt(index);
	BWindow* window = Window();
	if (field == nullptr || (window != nullptr && !window->Lock()))
		return;
	std::string text = value != nullptr ? value : "";
	BTextView* textView = field->TextView();
	if (replace) {
		field->SetText(text.c_str());
		field->Update();
	} else {
		// Built as a whole and set at once: a group list may outgrow what
		// the user can type into the field.
		std::string current = field->Text();
		int32 start = 0;
		int32 end = 0;
		textView->GetSelection(&start, &end);
		int32 caret = 0;
		if (start != end) {
			current.replace(size_t(start), size_t(end - start), text);
			caret = start + int32(text.size());
		} else {
			current = current.empty() ? text : current + "," + text;
			caret = int32(current.size());
		}
		field->SetText(current.c_str());
		textView->Select(caret, caret);
		if (field->Changed())
			UpdateChangedIfNeeded();
	}
	if (window != nullptr)
		window->Unlock();
}

bool
PeopleView::CheckSave() const
{
	for (TTextControl* field : fFields) {
		if (field != nullptr && field->Changed())
			return true;
	}
	return fIconPanel != nullptr && fIconPanel->Changed();
}

bool
PeopleView::TextSelected() const
{
	for (TTextControl* field : fFields) {
		if (field == nullptr)
			continue;
		int32 start = 0;
		int32 end = 0;
		field->TextView()->GetSelection(&start, &end);
		if (start != end)
			return true;
	}
	return false;
}

void
PeopleView::UpdateChangedIfNeeded()
{
	if (fTitleMarked || Window() == nullptr)
		return;
	fTitleMarked = true;
	Window()->SetTitle((std::string("*") + Window()->Title()).c_str());
}

void
PeopleView::DiscardChanges()
{
	_Revert();
	if (fIconPanel != nullptr)
		fIconPanel->Revert();
	if (fTitleMarked && Window() != nullptr && Window()->Title()[0] == '*') {
		std::string title = Window()->Title() + 1;
		Window()->SetTitle(title.c_str());
	}
	fTitleMarked = false;
}

void
PeopleView::_Revert()
{
	for (TTextControl* field : fFields) {
		if (field != nullptr)
			field->Revert();
	}
}

void
PeopleView::_SelectAll()
{
	for (TTextControl* field : fFields) {
		BTextView* textView = field != nullptr ? field->TextView() : nullptr;
		if (textView != nullptr && textView->IsFocus()) {
			// As the field's own Select All, so the selection also becomes
			// the primary selection.
			BMessage selectAll(B_SELECT_ALL);
			textView->MessageReceived(&selectAll);
			return;
		}
	}
}

// #pragma mark - Group menu and saving

void
PeopleView::BuildGroupMenu()
{
	if (fGroupMenu == nullptr)
		return;
	// The items stay while the names stay: an opening then costs nothing.
	if (!fGroupNames.Refresh() && fGroupMenu->CountItems() > 0)
		return;
	fGroupMenu->RemoveItems(0, fGroupMenu->CountItems(), true);
	for (const std::string& name : fGroupNames.Names()) {
		BMessage* message = new BMessage(kMsgGroupChosen);
		message->AddString("group", name);
		fGroupMenu->AddItem(new BMenuItem(name.c_str(), message));
	}
	if (fGroupNames.Names().empty()) {
		BMenuItem* none = new BMenuItem("none", new BMessage(kMsgGroupChosen));
		none->SetEnabled(false);
		fGroupMenu->AddItem(none);
	}
}

status_t
PeopleView::_WriteFile()
{
	if (fFile == nullptr)
		return B_NO_INIT;
	if (fWriteStatus != B_OK)
		return fWriteStatus;
	PersonFieldTexts texts;
	for (int32 index = 0; index < kPersonFieldCount; index++)
		texts[index] = fFields[index]->Text();
	PeopleBitmapCreator* model = fIconPanel->Model();
	std::unique_ptr<BBitmap> large(model->CreateBitmap(PeopleBitmapCreator::kLargeIcon));
	std::unique_ptr<BBitmap> mini(model->CreateBitmap(PeopleBitmapCreator::kSmallIcon));
	// All or nothing: the new attributes are built beside the file and take
	// its place in one step; the open file then follows the saved one. A
	// file deleted or replaced since it was opened is refused.
	return PersonFile::SaveAtomically(fFile.get(), texts, large.get(), mini.get());
}

void
PeopleView::_ReportSaveFailure(status_t status) const
{
	std::string name = fFileName.empty() ? std::string(GetField(kFieldName)) : fFileName;
	std::string text
	    = "Could not save the Person file '" + name + "': " + BStatusString(status) + ".";
	// Not waited for: the window stays usable while the notice is up.
	BAlert* alert = new BAlert(
	    "", text.c_str(), "Sorry", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
}

status_t
PeopleView::Save()
{
	if (fFields[0] == nullptr)
		return B_NO_INIT;
	// What another program saved meanwhile is kept where the user typed
	// nothing, instead of being written over or making the save fail.
	TakeOutsideChanges();
	status_t status = _WriteFile();
	if (status != B_OK) {
		_ReportSaveFailure(status);
		return status;
	}
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		fFields[index]->Update();
		fStored[size_t(index)] = fFields[index]->Text();
	}
	fKnowsStored = true;
	fIconPanel->Update();
	if (Window() != nullptr)
		Window()->SetTitle(fFields[kFieldName]->Text());
	fTitleMarked = false;
	AttributeIndex::NoteChangedInDefault(fFile->PathName().c_str());
	return B_OK;
}

status_t
PeopleView::NewFile(const entry_ref* ref)
{
	std::unique_ptr<BFile> previous = std::move(fFile);
	status_t previousStatus = fWriteStatus;
	std::string previousName = fFileName;
	bool previousKnown = fKnowsStored;
	_OpenFile(ref);
	// The chosen file's values are not the window's to merge: the save
	// writes the window's over them.
	fKnowsStored = false;
	status_t status = Save();
	if (status != B_OK) {
		fFile = std::move(previous);
		fWriteStatus = previousStatus;
		fFileName = previousName;
		fKnowsStored = previousKnown;
	}
	return status;
}
