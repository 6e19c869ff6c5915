// The content of a person window below its menu bar: a label and a field
// for each of the fourteen Person attributes, the group menu button, the
// icon panel and, when nothing else is shown, the mascot. It reads the
// fields when attached, lays itself out by the visibility settings, tracks
// whether the person changed (marking the window title) and saves the
// fields and icons. Menus, the save panel and closing are the window's.
#pragma once

#include <memory>
#include <string>

#include <interface/View.h>
#include <storage/EntryRef.h>

#include "base/PersonFields.h"
#include "person/GroupNames.h"
#include "person/PersonFile.h"

class BFile;
class BFont;
class BMenuField;
class BPopUpMenu;
class BStringView;
class PeopleZemView;
class RuzuView;
class TTextControl;

class PeopleView : public BView {
public:
	static constexpr int32 kLabelledFields = kPersonFieldCount - 1;
	static constexpr int32 kFieldMaxBytes = 256;

	// ref null: a new person without a file. A file that cannot be opened
	// for writing is opened read-only, so its values show; saving into it
	// then reports why it cannot be written.
	PeopleView(BRect frame, const char* name, const entry_ref* ref);
	~PeopleView() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;

	// Locks the window, so the application's thread may call it. replace:
	// the value becomes the field's text and its saved text; otherwise it
	// replaces the selection, or is appended after a ",", or fills an
	// empty field, and the person counts as changed.
	void SetField(int32 index, const char* value, bool replace);
	// The field's current text; null outside 0-13 or before attaching.
	const char* GetField(int32 index) const;
	bool CheckSave() const;
	bool TextSelected() const;
	// Marks the window title with "*" at the first change after a save.
	void UpdateChangedIfNeeded();
	// Every field and the colours back to their saved state, the title's
	// mark removed: the person is unchanged again.
	void DiscardChanges();
	// Re-labels and lays the existing views out again for the current
	// language and settings; texts and saved texts stay.
	void TranslateGUI();

	// Fills the group menu with every group name used on the boot volume,
	// as far as the index knows them; the items stay while the names stay.
	void BuildGroupMenu();
	// Writes the fourteen fields and both icons. On failure an alert names
	// the file and the reason, and the person stays changed.
	status_t Save();
	// Values another program (a sync, an import, a second editor) saved
	// into the file since it was read: fields the user has not changed show
	// them, changed fields keep what the user typed. A file replaced whole
	// at its path is followed to its successor.
	void TakeOutsideChanges();
	// Switches to a newly created file and saves into it; after a failed
	// save it stays with the file it had.
	status_t NewFile(const entry_ref* ref);

	bool IsReadOnly() const { return fWriteStatus != B_OK; }
	bool TitleMarked() const { return fTitleMarked; }
	TTextControl* FieldAt(int32 index) const;
	BStringView* LabelAt(int32 index) const;
	BMenuField* GroupField() const { return fGroupField; }
	BPopUpMenu* GroupPopUpMenu() const { return fGroupMenu; }
	PeopleZemView* IconPanel() const { return fIconPanel; }
	RuzuView* Mascot() const { return fMascot; }

private:
	struct Layout;

	void _OpenFile(const entry_ref* ref);
	void _FollowReplacedFile();
	std::string _ReadField(int32 index) const;
	Layout _PlanLayout() const;
	void _PlanLabelColumn(const BFont& font, Layout* layout) const;
	void _FocusFirstField();
	void _CreateChildren(const Layout& layout);
	void _ApplyLayout(const Layout& layout);
	void _ShowMascot(bool show);
	status_t _WriteFile();
	void _ReportSaveFailure(status_t status) const;
	void _Revert();
	void _SelectAll();

	std::unique_ptr<BFile> fFile;
	// Why fFile cannot be written (B_OK when it can).
	status_t fWriteStatus = B_OK;
	std::string fFileName;
	// The fields as last read from or saved into fFile.
	PersonFieldTexts fStored;
	bool fKnowsStored = false;
	BPopUpMenu* fGroupMenu = nullptr;
	GroupNames fGroupNames;
	BMenuField* fGroupField = nullptr;
	TTextControl* fFields[kPersonFieldCount] = {};
	BStringView* fLabels[kLabelledFields] = {};
	PeopleZemView* fIconPanel = nullptr;
	float fPreferredWidth = 0;
	float fPreferredHeight = 0;
	bool fTitleMarked = false;
	RuzuView* fMascot = nullptr;
};
