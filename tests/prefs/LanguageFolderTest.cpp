/*
 * Checks which names count as plain file names, that is, name an entry directly inside a folder,
 * and what listing a folder returns. The names are a table; the listing tests make real files and
 * folders under the fixture's root.
 */
#include "prefs/LanguageFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SettingsFolderFixture.h"

namespace {

struct NameCase {
	const char* name;
	bool plain;
};

class PlainFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(PlainFileNameTest, RefusesWhatLeavesTheFolder)
{
	const NameCase& c = GetParam();
	EXPECT_EQ(IsPlainFileName(c.name), c.plain)
	    << "name \"" << (c.name ? c.name : "(null)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(Names, PlainFileNameTest,
    testing::Values(NameCase { "Deutsch", true }, NameCase { "Français", true },
        NameCase { "..hidden", true }, NameCase { ".hidden", true }, NameCase { "a b", true },
        NameCase { "", false }, NameCase { ".", false }, NameCase { "..", false },
        NameCase { "../People.zem_settings", false }, NameCase { "/etc/passwd", false },
        NameCase { "sub/Deutsch", false }, NameCase { "Deutsch/", false },
        NameCase { nullptr, false }));

TEST_F(SettingsFolderFixture, ListsEveryEntryButDotAndDotDot)
{
	std::string folder = Root() + "/list";
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	std::ofstream(folder + "/Deutsch") << "\"Save\" \"Sichern\"\n";
	std::ofstream(folder + "/.hidden") << "";
	ASSERT_EQ(mkdir((folder + "/subfolder").c_str(), 0755), 0);

	std::vector<std::string> names;
	ASSERT_EQ(ListFolderEntries(folder.c_str(), &names), B_OK);
	// A folder's entries come in no fixed order, so they are sorted before comparing; in byte
	// order '.' precedes 'D' and 'D' precedes 's'.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string> { ".hidden", "Deutsch", "subfolder" }));
	EXPECT_TRUE(IsReadableFolder(folder.c_str()));
}

TEST_F(SettingsFolderFixture, MissingFolderIsAnError)
{
	std::string folder = Root() + "/absent";
	// The old entry shows that a failed listing empties the vector instead of leaving the caller
	// with stale names.
	std::vector<std::string> names { "stale" };
	EXPECT_EQ(ListFolderEntries(folder.c_str(), &names), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(names.empty());
	EXPECT_FALSE(IsReadableFolder(folder.c_str()));
	// The temporary stream closes at the end of this statement, so the same path now exists, but
	// as a file.
	std::ofstream(folder) << "a file, not a folder";
	EXPECT_FALSE(IsReadableFolder(folder.c_str()));
}

} // namespace
