// The user's folders from the environment, and making folders with parents.
#include <gtest/gtest.h>
#include <pwd.h>

#include <storage/FindDirectory.h>
#include <storage/Path.h>

#include "StorageTestSupport.h"
#include "common/ScopedVariable.h"

using namespace storage_test;

namespace {

// Checks where the user's folders are looked for and how missing ones are made. The first tests
// set HOME and the XDG variables through ScopedVariable and compare the paths find_directory
// returns, with the password entry taking over when HOME is unset. The later ones work in a
// temporary folder and look at the disk with stat, for find_directory with its create flag and for
// create_directory itself.
TEST(FindDirectoryTest, FoldersFollowTheEnvironment)
{
	// Null means the variable is unset. An empty or relative XDG value counts as unset too, so
	// "relative/conf" gives "/h/u/.config". The state variable comes last and defaults to null, so
	// rows that don't need it can leave it out.
	const struct {
		directory_which which;
		const char* home;
		const char* config;
		const char* cache;
		const char* expected;
		const char* state = nullptr;
	} cases[] = {
		{ B_USER_DIRECTORY, "/h/u", "/c", "/k", "/h/u" },
		{ B_COMMON_SETTINGS_DIRECTORY, "/h/u", "/c/conf", nullptr, "/c/conf" },
		{ B_COMMON_SETTINGS_DIRECTORY, "/h/u", nullptr, nullptr, "/h/u/.config" },
		{ B_COMMON_SETTINGS_DIRECTORY, "/h/u", "", nullptr, "/h/u/.config" },
		{ B_COMMON_SETTINGS_DIRECTORY, "/h/u", "relative/conf", nullptr, "/h/u/.config" },
		{ B_USER_SETTINGS_DIRECTORY, "/h/u", "/c/conf", nullptr, "/c/conf" },
		{ B_USER_CACHE_DIRECTORY, "/h/u", nullptr, "/k/cache", "/k/cache" },
		{ B_USER_CACHE_DIRECTORY, "/h/u", nullptr, nullptr, "/h/u/.cache" },
		{ B_USER_DIRECTORY, "/h/u/", nullptr, nullptr, "/h/u" },
		{ B_USER_STATE_DIRECTORY, "/h/u", "/c", "/k", "/s/state", "/s/state" },
		{ B_USER_STATE_DIRECTORY, "/h/u", "/c", "/k", "/h/u/.local/state" },
		{ B_USER_STATE_DIRECTORY, "/h/u", nullptr, nullptr, "/h/u/.local/state", "state" },
	};
	for (const auto& row : cases) {
		// All four variables are set in each pass, null ones included, so that nothing from the
		// real environment decides a row.
		ScopedVariable home("HOME", row.home);
		ScopedVariable config("XDG_CONFIG_HOME", row.config);
		ScopedVariable cache("XDG_CACHE_HOME", row.cache);
		ScopedVariable state("XDG_STATE_HOME", row.state);
		BPath path;
		std::string what = std::to_string(int(row.which))
		    + " config=" + (row.config != nullptr ? row.config : "(unset)")
		    + " state=" + (row.state != nullptr ? row.state : "(unset)");
		ASSERT_EQ(find_directory(row.which, &path), B_OK) << what;
		EXPECT_STREQ(path.Path(), row.expected) << what;
	}
}

TEST(FindDirectoryTest, WithoutHomeThePasswordEntryServes)
{
	ScopedVariable home("HOME", nullptr);
	struct passwd* entry = getpwuid(getuid());
	ASSERT_NE(entry, nullptr);
	BPath path;
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
	// The password file may hold a path with a trailing slash or the like. Clean brings it to the
	// normal form that find_directory returns.
	EXPECT_EQ(std::string(path.Path()), BPath::Clean(entry->pw_dir));
	EXPECT_EQ(find_directory(directory_which(1234), &path), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_USER_DIRECTORY, nullptr), B_BAD_VALUE);
}

TEST(FindDirectoryTest, CreateMakesAPrivateSettingsFolder)
{
	TempFolder folder;
	// None of "a", "b" and "config" exists yet, so creating has to make the parents as well.
	ScopedVariable config("XDG_CONFIG_HOME", (folder / "a/b/config").c_str());
	BPath path;
	ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path, false), B_OK);
	struct stat st;
	// Without the create flag the path is only worked out, and the folder must still be missing.
	EXPECT_NE(stat(path.Path(), &st), 0) << "made without being asked";
	ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path, true), B_OK);
	ASSERT_EQ(stat(path.Path(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	// The mask drops the file kind from st_mode and leaves the permissions. 0700 lets only the
	// owner in.
	EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CreateDirectoryTest, MakesParentsAndAcceptsWhatExists)
{
	TempFolder folder;
	std::string file = folder.MakeFile("file");
	// Rows run in order on one folder. The second repeats the first to show that an existing
	// folder is fine; the third adds "four" beside "three" through an untidy path. A file in the
	// way gives the same error whether it is the last part or a parent.
	const struct {
		std::string path;
		status_t status;
	} cases[] = {
		{ folder / "one/two/three", B_OK },
		{ folder / "one/two/three", B_OK },
		{ folder / "one//two/./four/", B_OK },
		{ folder.Path(), B_OK },
		{ "/", B_OK },
		{ file, B_NOT_A_DIRECTORY },
		{ file + "/below", B_NOT_A_DIRECTORY },
		{ "", B_BAD_VALUE },
	};
	for (const auto& row : cases) {
		EXPECT_EQ(create_directory(row.path.c_str(), 0755), row.status) << row.path;
		struct stat st;
		if (row.status == B_OK) {
			EXPECT_TRUE(stat(row.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << row.path;
		}
	}
	// Tested apart from the table, because a std::string row can't hold a null pointer.
	EXPECT_EQ(create_directory(nullptr, 0755), B_BAD_VALUE);
}

} // namespace
