/*
 * Compares what a person view shows with the record last handed to the store and passes on only
 * differences. Note drives this: an unchanged person leads to Forget, a changed one to Capture
 * and, if the result differs from fKept, to Put. Adopt sets the same state for a recovered person,
 * and Apply puts a record's values into the view.
 */
#include "person/PersonRecovery.h"

#include <app/Message.h>
#include <storage/EntryRef.h>

#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"
#include "person/PeopleView.h"
#include "person/TTextControl.h"
#include "recovery/RecoveryStore.h"

namespace {

RecoveryColour
FromColour(rgb_color colour)
{
	return RecoveryColour { colour.red, colour.green, colour.blue };
}

rgb_color
ToColour(const RecoveryColour& colour)
{
	return rgb_color { colour.red, colour.green, colour.blue, 255 };
}

} // namespace

void
PersonRecovery::SetStore(std::shared_ptr<RecoveryStore> store)
{
	fStore = std::move(store);
}

void
PersonRecovery::Adopt(const std::string& name, const RecoveryRecord& record)
{
	// With fKept filled, a Note that finds the same values puts nothing, and later changes go to
	// this same name.
	fName = name;
	fKept = record;
}

void
PersonRecovery::Note(const PeopleView* view, const entry_ref* ref)
{
	if (fStore == nullptr)
		return;
	if (!view->CheckSave()) {
		Forget();
		return;
	}
	RecoveryRecord record = Capture(view, ref);
	if (fKept == record)
		return;
	// The name outlives Forget, so a person changed again is kept under the same one.
	if (fName.empty())
		fName = fStore->NewRecordName();
	fStore->Put(fName, record);
	fKept = std::move(record);
}

void
PersonRecovery::Forget()
{
	// Note comes here on every turn with an unchanged person; fKept limits Remove to a record that
	// was put or adopted.
	if (fStore != nullptr && fKept.has_value())
		fStore->Remove(fName);
	fKept.reset();
}

// The path stays empty without a ref or with a relative folder. The root folder gets no second
// slash: "/" and "Anna" give "/Anna".
RecoveryRecord
PersonRecovery::Capture(const PeopleView* view, const entry_ref* ref)
{
	RecoveryRecord record;
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const char* text = view->GetField(index);
		record.fields[index] = text != nullptr ? text : "";
	}
	if (view->IconPanel() != nullptr) {
		rgb_color colours[RecoveryRecord::kColourCount] = {};
		view->IconPanel()->Model()->GetColours(&colours[0], &colours[1], &colours[2]);
		for (int32 i = 0; i < RecoveryRecord::kColourCount; i++)
			record.colours[i] = FromColour(colours[i]);
	}
	// The path as the window knows it: no file-system call in its thread.
	if (ref != nullptr && !ref->directoryPath.empty() && ref->directoryPath[0] == '/')
		record.path = ref->directoryPath + (ref->directoryPath == "/" ? "" : "/") + ref->name;
	return record;
}

void
PersonRecovery::Apply(const RecoveryRecord& record, PeopleView* view)
{
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		TTextControl* field = view->FieldAt(index);
		if (field != nullptr && record.fields[index] != field->Text())
			field->SetText(record.fields[index].c_str());
	}
	PeopleZemView* panel = view->IconPanel();
	if (panel != nullptr) {
		PeopleBitmapCreator colours;
		colours.SetColours(
		    ToColour(record.colours[0]), ToColour(record.colours[1]), ToColour(record.colours[2]));
		if (!colours.equals(panel->Model())) {
			// As if picked in the colouring window.
			colours.SetHaveIcon(true);
			BMessage archive;
			colours.Archive(&archive);
			panel->PeopleZemUpdate(&archive);
		}
	}
	if (view->CheckSave())
		view->UpdateChangedIfNeeded();
}
