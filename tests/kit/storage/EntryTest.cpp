// Entries: existence, names, parents, renaming and removal.
#include <gtest/gtest.h>

#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/Path.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Follows a BEntry through its life: set from a path or a ref, asked for its kind, name and
// parent, then renamed, moved and removed. An entry stands for a name in a folder, so it can be
// valid while nothing of that name exists. Several tests change the disk between calls, partly
// behind the entry's back, and check that it reports the present state. Fresh BEntry objects on
// plain paths serve as the second opinion.
class EntryTest : public ::testing::Test {
protected:
	TempFolder fFolder;
};

TEST_F(EntryTest, KindsOfEntries)
{
	std::string file = fFolder.MakeFile("file");
	ASSERT_EQ(symlink(file.c_str(), (fFolder / "link").c_str()), 0);
	// "missing" is a valid entry because its folder exists, while "gone/deeper" fails because
	// "gone" does not. The link is its own kind unless traverse is set; then the entry is the file
	// it leads to, name included. A null resolvedName means the name is not checked.
	const struct {
		const char* name;
		bool traverse;
		status_t status;
		bool exists, isFile, isDirectory, isLink;
		const char* resolvedName;
	} cases[] = {
		{ "file", false, B_OK, true, true, false, false, "file" },
		{ "link", false, B_OK, true, false, false, true, "link" },
		{ "link", true, B_OK, true, true, false, false, "file" },
		{ "missing", false, B_OK, false, false, false, false, "missing" },
		{ ".", false, B_OK, true, false, true, false, nullptr },
		{ "gone/deeper", false, B_ENTRY_NOT_FOUND, false, false, false, false, nullptr },
	};
	for (const auto& row : cases) {
		BEntry entry((fFolder / row.name).c_str(), row.traverse);
		EXPECT_EQ(entry.InitCheck(), row.status) << row.name;
		EXPECT_EQ(entry.Exists(), row.exists) << row.name;
		EXPECT_EQ(entry.IsFile(), row.isFile) << row.name;
		EXPECT_EQ(entry.IsDirectory(), row.isDirectory) << row.name;
		EXPECT_EQ(entry.IsSymLink(), row.isLink) << row.name;
		char name[B_FILE_NAME_LENGTH];
		if (row.resolvedName != nullptr && entry.GetName(name) == B_OK) {
			EXPECT_STREQ(name, row.resolvedName) << row.name;
		}
	}
}

TEST_F(EntryTest, RefsPathsAndParents)
{
	std::string file = fFolder.MakeFile("sub/file");
	BEntry entry(file.c_str());
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_EQ(ref.name, "file");
	// The way back from a ref must give an equal entry, so a ref holds all that is needed to find
	// the file again.
	BEntry again(&ref);
	EXPECT_TRUE(again == entry);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), file);

	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	ASSERT_EQ(parent.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), fFolder / "sub");
	BDirectory folder;
	ASSERT_EQ(entry.GetParent(&folder), B_OK);
	EXPECT_EQ(folder.PathName(), fFolder / "sub");
}

TEST_F(EntryTest, AFolderRenamedBehindTheEntryIsNotFollowedBlindly)
{
	std::string file = fFolder.MakeFile("old/file");
	BEntry entry(file.c_str());
	// The entry was made while the folder was called "old". Once that name belongs to a different
	// folder, an entry that kept only the path text would find the wrong file.
	ASSERT_EQ(rename((fFolder / "old").c_str(), (fFolder / "new").c_str()), 0);
	// Another folder of the old name must not be taken for it.
	fFolder.MakeFile("old/file");
	BPath path;
	EXPECT_EQ(entry.GetPath(&path), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(entry.Exists());
}

TEST_F(EntryTest, RenameRespectsExistingEntries)
{
	fFolder.MakeFile("a", "A");
	fFolder.MakeFile("b", "B");
	BEntry entry((fFolder / "a").c_str());
	// Without the second argument an existing "b" blocks the rename, and "a" must still be there
	// afterwards.
	EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
	EXPECT_TRUE(BEntry((fFolder / "a").c_str()).Exists());
	ASSERT_EQ(entry.Rename("c"), B_OK);
	char name[B_FILE_NAME_LENGTH];
	// The entry goes along with a successful rename, so the next Rename starts from "c" and not
	// from "a".
	entry.GetName(name);
	EXPECT_STREQ(name, "c");
	EXPECT_FALSE(BEntry((fFolder / "a").c_str()).Exists());
	// With true the existing "b" is replaced, and "c" is gone afterwards.
	ASSERT_EQ(entry.Rename("b", true), B_OK);
	EXPECT_FALSE(BEntry((fFolder / "c").c_str()).Exists());

	BDirectory target;
	ASSERT_EQ(BDirectory(fFolder.Path().c_str()).CreateDirectory("dir", &target), B_OK);
	// Only a folder is given, so the entry keeps its name "b" and ends up as "dir/b".
	ASSERT_EQ(entry.MoveTo(&target), B_OK);
	EXPECT_TRUE(BEntry((fFolder / "dir/b").c_str()).IsFile());
}

TEST_F(EntryTest, RemoveDeletesFilesAndEmptyFolders)
{
	fFolder.MakeFile("dir/file");
	BEntry file((fFolder / "dir/file").c_str());
	BEntry folder((fFolder / "dir").c_str());
	// Removal does not go into folders: the file has to go first, and only then does the same call
	// succeed.
	EXPECT_EQ(folder.Remove(), BStatusFromErrno(ENOTEMPTY));
	ASSERT_EQ(file.Remove(), B_OK);
	EXPECT_FALSE(file.Exists());
	// After removal the entry is still set. It names a place where nothing is, like "missing" in
	// the first test.
	EXPECT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(folder.Remove(), B_OK);
	EXPECT_FALSE(folder.Exists());
	EXPECT_EQ(BEntry().Remove(), B_NO_INIT);
}

} // namespace
