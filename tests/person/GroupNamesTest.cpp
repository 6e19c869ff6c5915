// Collecting group names: splitting a group value, the byte order and
// uniqueness of names, values that name no group, and the same names from
// the query over a small tree and from the attribute index.
#include "person/GroupNames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

#include <storage/AttributeIndex.h>
#include <storage/Node.h>

#include "common/Headless.h"
#include "common/ScratchHome.h"

namespace {

// GroupNames is tested in three layers. Its static splitters turn text into names in the order
// found; an IndexTable that uses SplitStored then keeps a sorted set which follows puts and
// erasures; last, a running AttributeIndex over a scratch home feeds Refresh. TakeNamesChanged and
// Refresh answer for what changed since they were last asked, so the order of calls within those
// tests is part of what they check.
typedef std::vector<std::string> Names;

struct SplitCase {
	const char* text;
	Names names;
};

std::ostream&
operator<<(std::ostream& out, const SplitCase& c)
{
	return out << "'" << c.text << "'";
}

class GroupNamesSplit : public testing::TestWithParam<SplitCase> { };

TEST_P(GroupNamesSplit, SplitsAtCommasAndSkipsBlanksAfterThem)
{
	EXPECT_EQ(GroupNames::SplitNames(GetParam().text), GetParam().names) << GetParam();
}

// "a,,b" gives three names and "a,  " gives two, because an empty piece counts. Only spaces after
// a comma are skipped; those before a comma or at the start stay in the name.
INSTANTIATE_TEST_SUITE_P(Table, GroupNamesSplit,
    testing::Values(SplitCase { "Friends", { "Friends" } },
        SplitCase { "Work,Friends", { "Work", "Friends" } },
        SplitCase { "Work,   Friends", { "Work", "Friends" } },
        SplitCase { "Work ,Friends", { "Work ", "Friends" } }, SplitCase { "  Band", { "  Band" } },
        SplitCase { "a,,b", { "a", "", "b" } }, SplitCase { "a,", { "a", "" } },
        SplitCase { "a,  ", { "a", "" } }, SplitCase { "a,\tb", { "a", "\tb" } },
        SplitCase { "", { "" } }));

struct StoredCase {
	const char* label;
	std::string stored;
	Names names;
};

TEST(GroupNames, StoredValuesOfNoTextNameNoGroup)
{
	// SplitStored keeps the stored order, so "Club,Band" stays Club, Band. It stops at the first
	// NUL: "Hidden" is dropped, and "\0x" leaves one empty name.
	const StoredCase cases[] = {
		{ "no bytes", std::string(), {} },
		{ "only the NUL", std::string(1, '\0'), {} },
		{ "one letter without NUL", "x", {} },
		{ "text with NUL", std::string("Club\0", 5), { "Club" } },
		{ "no NUL", "Club,Band", { "Club", "Band" } },
		{ "bytes after the NUL", std::string("Club\0Hidden", 11), { "Club" } },
		{ "NUL first", std::string("\0x", 2), { "" } },
	};
	for (const StoredCase& c : cases) {
		Names names;
		GroupNames::SplitStored(c.stored, &names);
		EXPECT_EQ(names, c.names) << c.label;
	}
}

// The index's table counts the names of the values it holds with the menu's
// splitter: each name once, in byte order, gone with the last file naming it.
TEST(GroupNames, TheTableKeepsEachNameOnceInByteOrder)
{
	IndexTable table(std::make_shared<const ValueSplitter>(&GroupNames::SplitStored));
	// Each file gets one record with a single value, NUL included, which is the column Names(0)
	// reads. Putting a path again replaces its earlier record.
	auto put = [&](const std::string& path, const char* text) {
		IndexRecord record;
		record.values = { std::string(text, strlen(text) + 1) };
		table.Put(path, record);
	};
	put("/h/1", "work, Zoo");
	put("/h/2", "Friends,apple");
	put("/h/3", "Work,Friends,,Ürgroup");
	put("/h/4", "Zoo");
	EXPECT_EQ(table.Names(0), (Names { "", "Friends", "Work", "Zoo", "apple", "work", "Ürgroup" }));
	// Asking also resets the answer; the later check for false relies on that.
	EXPECT_TRUE(table.TakeNamesChanged());
	// Zoo is still named by /h/4; only work goes.
	put("/h/1", "Friends");
	EXPECT_TRUE(table.TakeNamesChanged());
	EXPECT_EQ(table.Names(0), (Names { "", "Friends", "Work", "Zoo", "apple", "Ürgroup" }));
	// Only /h/2 names apple, so its count may touch zero while the record is replaced. The set
	// ends up the same, and no change may be reported.
	put("/h/2", "apple, Friends");
	EXPECT_FALSE(table.TakeNamesChanged());
	table.EraseTree("/h");
	EXPECT_TRUE(table.Names(0).empty());
	EXPECT_TRUE(table.TakeNamesChanged());
}

// A home folder with a few Person files.
class GroupNamesTree : public testing::Test {
protected:
	// The bytes are written exactly as given, with no NUL added; null means no attribute at all.
	void Person(const std::string& path, const std::string* group)
	{
		std::string full = fRoot + "/" + path;
		std::filesystem::create_directories(std::filesystem::path(full).parent_path());
		std::ofstream(full).flush();
		if (group != nullptr)
			BNode(full.c_str())
			    .WriteAttr("META:group", B_STRING_TYPE, 0, group->data(), group->size());
	}

	void Person(const std::string& path, const char* text)
	{
		// One byte more than the text, so that the NUL is stored with it.
		std::string stored(text, std::strlen(text) + 1);
		Person(path, &stored);
	}

	void FillTree()
	{
		Person("people/Jane", "Friends");
		Person("people/John", "Work,Friends");
		Person("people/deep/er/Ann", "Club,   band");
		Person("other/Empty", "");
		std::string bare;
		Person("other/Zero", &bare);
		Person("other/Commas", "x,,y,");
		// Without the cast the call would be ambiguous between the two overloads.
		Person("people/NoGroup", static_cast<const std::string*>(nullptr));
	}

	ScratchHome fScratch { "groups" };
	// Initialized from fScratch, which therefore has to be declared first.
	const std::string fRoot = fScratch.Home();
};

// In byte order, capitals come before "band". "Friends" is in two files but listed once.
const Names kTreeNames = { "", "Club", "Friends", "Work", "band", "x", "y" };

TEST_F(GroupNamesTree, TheQueryFindsEveryGroupOnce)
{
	FillTree();
	GroupNames groups;
	ASSERT_EQ(groups.CollectFromQuery(), B_OK);
	EXPECT_EQ(groups.Names(), kTreeNames);
}

TEST_F(GroupNamesTree, NothingToFindGivesNoNames)
{
	Person("people/NoGroup", static_cast<const std::string*>(nullptr));
	Person("people/Empty", "");
	GroupNames groups;
	ASSERT_EQ(groups.CollectFromQuery(), B_OK);
	EXPECT_TRUE(groups.Names().empty());
}

TEST_F(GroupNamesTree, TheIndexGivesWhatReadingTheFilesGives)
{
	TestReaper reaper(60, "the group index test");
	FillTree();
	// Only the root and the cache file are changed, so the test runs with the rest of the
	// configuration GroupNames supplies.
	AttributeIndexConfig config = GroupNames::IndexConfig();
	config.root = fRoot;
	config.cacheFile.clear();
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, 20000000));
	GroupNames fromIndex;
	// The first Refresh has names to bring in, so it reports a change.
	EXPECT_TRUE(fromIndex.Refresh(index));
	GroupNames fromQuery;
	ASSERT_EQ(fromQuery.CollectFromQuery(), B_OK);
	EXPECT_EQ(fromIndex.Names(), fromQuery.Names());
	EXPECT_EQ(fromIndex.Names(), kTreeNames);
	// Nothing changed: nothing to rebuild.
	EXPECT_FALSE(fromIndex.Refresh(index));

	// A new name, then a file whose names all stay named by others.
	Person("people/deep/New", "Zebra, Friends");
	// The test does not wait after this call: the very next Refresh already has to see the new
	// file.
	index.NoteChanged((fRoot + "/people/deep/New").c_str());
	EXPECT_TRUE(fromIndex.Refresh(index));
	Names withZebra = kTreeNames;
	withZebra.push_back("Zebra");
	// "Zebra" belongs between "Work" and "band", not at the end where it was appended.
	std::sort(withZebra.begin(), withZebra.end());
	EXPECT_EQ(fromIndex.Names(), withZebra);
	Person("people/Also", "Work");
	index.NoteChanged((fRoot + "/people/Also").c_str());
	// people/John already names Work, so one more file with it raises a count but leaves the set
	// alone.
	EXPECT_FALSE(fromIndex.Refresh(index));
	EXPECT_EQ(fromIndex.Names(), withZebra);
	index.Stop();
}

} // namespace
