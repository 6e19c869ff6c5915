// Collecting group names: splitting a group value, the byte order and
// uniqueness of names, values that name no group, and the same names from
// the query over a small tree and from the attribute index.
#include "person/GroupMenu.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

#include <storage/AttributeIndex.h>
#include <storage/Node.h>

#include "common/Headless.h"

namespace {

// The tests climb from the bare splitter to whole collections. Two table-driven tests pass literal
// text to SplitNames and AddStoredValue and touch no files. The GroupMenuTree fixture points HOME
// at a fresh temporary folder, writes META:group attributes into it, and has CollectFromQuery and
// CollectFromIndex gather from there; both must arrive at kTreeNames. HOME belongs to the whole
// process, so the fixture puts the old value back, and a test has to fill the tree before it
// collects.
typedef std::vector<std::string> Names;

struct SplitCase {
	const char* text;
	Names names;
};

// The quotes make leading and trailing blanks visible in a failure message.
std::ostream&
operator<<(std::ostream& out, const SplitCase& c)
{
	return out << "'" << c.text << "'";
}

class GroupMenuSplit : public testing::TestWithParam<SplitCase> { };

TEST_P(GroupMenuSplit, SplitsAtCommasAndSkipsBlanksAfterThem)
{
	EXPECT_EQ(GroupMenu::SplitNames(GetParam().text), GetParam().names) << GetParam();
}

// Blanks are dropped only after a comma: "Work ,Friends" keeps "Work " and "  Band" keeps its
// indent. A tab does not count as a blank. An empty piece is still a name, so "a,," style gaps and
// a trailing comma yield "".
INSTANTIATE_TEST_SUITE_P(Table, GroupMenuSplit,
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

TEST(GroupMenu, StoredValuesOfNoTextNameNoGroup)
{
	// The explicit lengths keep NUL bytes that a plain literal would lose. Zero or one byte names
	// nothing, even "x", while the two bytes of "\0x" give one empty name. "Club,Band" comes back
	// sorted because Names() orders what was added.
	const StoredCase cases[] = {
		{ "no bytes", std::string(), {} },
		{ "only the NUL", std::string(1, '\0'), {} },
		{ "one letter without NUL", "x", {} },
		{ "text with NUL", std::string("Club\0", 5), { "Club" } },
		{ "no NUL", "Club,Band", { "Band", "Club" } },
		{ "bytes after the NUL", std::string("Club\0Hidden", 11), { "Club" } },
		{ "NUL first", std::string("\0x", 2), { "" } },
	};
	for (const StoredCase& c : cases) {
		GroupMenu groups;
		groups.AddStoredValue(c.stored);
		EXPECT_EQ(groups.Names(), c.names) << c.label;
	}
}

TEST(GroupMenu, NamesAreUniqueInByteOrder)
{
	GroupMenu groups;
	// 'Z' (0x5A) sorts before 'a' (0x61), and the first UTF-8 byte of "Ü" (0xC3) sorts last only
	// if bytes compare as unsigned.
	for (const char* name : { "work", "Zoo", "Friends", "apple", "Work", "Friends", "", "Ürgroup" })
		groups.AddName(name);
	EXPECT_EQ(groups.Names(), (Names { "", "Friends", "Work", "Zoo", "apple", "work", "Ürgroup" }));
}

// A home folder with a few Person files.
class GroupMenuTree : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp writes the final name over the X's, so it needs this writable buffer.
		std::string pattern = std::filesystem::temp_directory_path().string() + "/groups-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
		const char* old = std::getenv("HOME");
		fOldHome = old != nullptr ? old : "";
		setenv("HOME", fRoot.c_str(), 1);
	}

	void TearDown() override
	{
		setenv("HOME", fOldHome.c_str(), 1);
		std::filesystem::remove_all(fRoot);
	}

	// A null group leaves the file without the attribute, whereas a pointer to an empty string
	// writes an attribute of zero bytes.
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
		// The extra byte stores the terminating NUL, so "" becomes a value of one byte.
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
		// The cast chooses the overload; a bare nullptr would fit both.
		Person("people/NoGroup", static_cast<const std::string*>(nullptr));
	}

	std::string fRoot;
	std::string fOldHome;
};

// The empty name comes from "x,,y," alone, since other/Empty and other/Zero name no group.
const Names kTreeNames = { "", "Club", "Friends", "Work", "band", "x", "y" };

TEST_F(GroupMenuTree, TheQueryFindsEveryGroupOnce)
{
	FillTree();
	GroupMenu groups;
	ASSERT_EQ(groups.CollectFromQuery(), B_OK);
	EXPECT_EQ(groups.Names(), kTreeNames);
}

TEST_F(GroupMenuTree, NothingToFindGivesNoNames)
{
	Person("people/NoGroup", static_cast<const std::string*>(nullptr));
	Person("people/Empty", "");
	GroupMenu groups;
	ASSERT_EQ(groups.CollectFromQuery(), B_OK);
	EXPECT_TRUE(groups.Names().empty());
}

TEST_F(GroupMenuTree, TheIndexGivesWhatReadingTheFilesGives)
{
	TestReaper reaper(60, "the group index test");
	FillTree();
	AttributeIndexConfig config;
	config.root = fRoot;
	config.attributes = { GroupMenu::kAttribute };
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	// Collecting before the index is complete could miss files.
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, 20000000));
	GroupMenu fromIndex;
	ASSERT_EQ(fromIndex.CollectFromIndex(index), B_OK);
	GroupMenu fromQuery;
	ASSERT_EQ(fromQuery.CollectFromQuery(), B_OK);
	EXPECT_EQ(fromIndex.Names(), fromQuery.Names());
	// Comparing with the fixed list too catches an error that both ways share.
	EXPECT_EQ(fromIndex.Names(), kTreeNames);
	index.Stop();
}

} // namespace
