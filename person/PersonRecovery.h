// Keeps the recovery file of one person window in step with what it shows:
// after each turn of the window's loop Note hands a changed person to the
// store, and once the person is no longer changed the record goes. It also
// puts a recovered record back into a view. The file work is the store's,
// in the store's own thread; this class only compares and copies.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "recovery/RecoveryRecord.h"

class PeopleView;
class RecoveryStore;
struct entry_ref;

class PersonRecovery {
public:
	// Without a store nothing is kept.
	void SetStore(std::shared_ptr<RecoveryStore> store);
	// The window shows a record that lies on disk under that name already.
	void Adopt(const std::string& name, const RecoveryRecord& record);

	// Called in the window's thread, with the window locked.
	void Note(const PeopleView* view, const entry_ref* ref);
	// The person was saved or its changes given up: the record goes.
	void Forget();
	bool IsKept() const { return fKept.has_value(); }
	const std::string& Name() const { return fName; }

	static RecoveryRecord Capture(const PeopleView* view, const entry_ref* ref);
	// The record's texts and colours become the view's current ones; its
	// saved state stays, so the person counts as changed where they differ.
	static void Apply(const RecoveryRecord& record, PeopleView* view);

private:
	std::shared_ptr<RecoveryStore> fStore;
	std::string fName;
	// What was last handed to the store.
	std::optional<RecoveryRecord> fKept;
};
