// The field-by-field merge of a contact changed on both sides: each side's
// own changes kept, the same field changed alike no conflict, changed
// differently a conflict that keeps the local value; without a last synced
// version only differing non-empty values conflict.
#include "sync/ContactMerge.h"

#include <gtest/gtest.h>

namespace {

ContactRecord
Record(const std::string& name, const std::string& city, const std::string& email,
    const std::string& kept = "")
{
	ContactRecord record;
	record.uid = "u";
	record.fields[kFieldName] = name;
	record.fields[kFieldCity] = city;
	record.fields[kFieldEmail] = email;
	record.kept = kept;
	return record;
}

TEST(ContactMergeTest, MergesAgainstTheLastSyncedVersion)
{
	const ContactRecord base = Record("Ann", "Oslo", "a@x", "NOTE:1");
	struct Case {
		const char* what;
		ContactRecord local;
		ContactRecord remote;
		ContactRecord merged;
		std::vector<int32> conflicts;
	} cases[] = {
		{ "nothing changed", base, base, base, {} },
		{ "local only", Record("Ann", "Rome", "a@x", "NOTE:1"), base,
		    Record("Ann", "Rome", "a@x", "NOTE:1"), {} },
		{ "remote only", base, Record("Ann", "Oslo", "b@y", "NOTE:1"),
		    Record("Ann", "Oslo", "b@y", "NOTE:1"), {} },
		{ "different fields", Record("Ann", "Rome", "a@x", "NOTE:1"),
		    Record("Ann", "Oslo", "b@y", "NOTE:1"), Record("Ann", "Rome", "b@y", "NOTE:1"), {} },
		{ "same change", Record("Ann", "Rome", "a@x", "NOTE:1"),
		    Record("Ann", "Rome", "a@x", "NOTE:1"), Record("Ann", "Rome", "a@x", "NOTE:1"), {} },
		{ "same field differently", Record("Ann", "Rome", "a@x", "NOTE:1"),
		    Record("Ann", "Bonn", "a@x", "NOTE:1"), Record("Ann", "Rome", "a@x", "NOTE:1"),
		    { kFieldCity } },
		{ "cleared here, changed there", Record("Ann", "", "a@x", "NOTE:1"),
		    Record("Ann", "Bonn", "a@x", "NOTE:1"), Record("Ann", "", "a@x", "NOTE:1"),
		    { kFieldCity } },
		{ "kept properties there", base, Record("Ann", "Oslo", "a@x", "NOTE:2"),
		    Record("Ann", "Oslo", "a@x", "NOTE:2"), {} },
		{ "kept properties both", Record("Ann", "Oslo", "a@x", "NOTE:3"),
		    Record("Ann", "Oslo", "a@x", "NOTE:2"), Record("Ann", "Oslo", "a@x", "NOTE:3"),
		    { kPersonFieldCount } },
	};
	for (const Case& row : cases) {
		MergeResult result = ContactMerge::Merge(&base, row.local, &base, row.remote);
		EXPECT_EQ(result.merged, row.merged) << row.what;
		EXPECT_EQ(result.conflicts, row.conflicts) << row.what;
	}
}

TEST(ContactMergeTest, WithoutABaseOnlyDifferentValuesConflict)
{
	ContactRecord local = Record("Ann", "", "a@x");
	ContactRecord remote = Record("Ann", "Oslo", "b@y");
	MergeResult result = ContactMerge::Merge(nullptr, local, nullptr, remote);
	EXPECT_EQ(result.merged, Record("Ann", "Oslo", "a@x"));
	EXPECT_EQ(result.conflicts, (std::vector<int32> { kFieldEmail }));
}

TEST(ContactMergeTest, EachSideMayHaveItsOwnBase)
{
	// What was sent and what the server gave back for it may differ in
	// form; each side's changes are judged against its own.
	ContactRecord localBase = Record("Ann", "Oslo", "a@x");
	ContactRecord remoteBase = Record("Ann", "Oslo", "a@x", "N:;Ann;;;");
	ContactRecord local = Record("Ann", "Oslo", "new@x");
	ContactRecord remote = Record("Ann", "Bonn", "a@x", "N:;Ann;;;");
	MergeResult result = ContactMerge::Merge(&localBase, local, &remoteBase, remote);
	EXPECT_EQ(result.merged, Record("Ann", "Bonn", "new@x"));
	EXPECT_TRUE(result.conflicts.empty());
}

} // namespace
