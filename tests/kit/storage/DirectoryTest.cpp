// Folders: listing, creating files and folders, finding and containing.
#include <gtest/gtest.h>
#include <set>

#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/File.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Tries folders out on a real temporary folder that each test gets anew. Files are laid out with
// MakeFile or plain system calls, then a BDirectory opened on the folder lists, creates, finds or
// tests for them. Results are checked through BEntry or the raw attributes, not just through the
// folder object itself. Listing keeps a position inside the BDirectory, so the order of calls
// matters there.
class DirectoryTest : public ::testing::Test {
protected:
	TempFolder fFolder;
};

TEST_F(DirectoryTest, ListsEveryEntryOnceWithoutDots)
{
	fFolder.MakeFile("a");
	fFolder.MakeFile("b");
	// This also makes the folder "sub". Only "sub" counts as an entry of the top folder, since
	// listing does not go deeper, which gives 3.
	fFolder.MakeFile("sub/c");
	BDirectory dir(fFolder.Path().c_str());
	ASSERT_EQ(dir.InitCheck(), B_OK);
	EXPECT_EQ(dir.CountEntries(), 3);

	std::set<std::string> names;
	BEntry entry;
	while (dir.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		// insert reports false in second when the name was there already, so an entry listed twice
		// fails here.
		EXPECT_TRUE(names.insert(name).second) << name;
	}
	EXPECT_EQ(names, (std::set<std::string> { "a", "b", "sub" }));
	EXPECT_EQ(dir.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);

	// GetNextRef would find nothing without this, as the loop above has used up the listing.
	ASSERT_EQ(dir.Rewind(), B_OK);
	entry_ref ref;
	int32 refs = 0;
	while (dir.GetNextRef(&ref) == B_OK)
		refs++;
	EXPECT_EQ(refs, 3);
}

TEST_F(DirectoryTest, OpeningSomethingElseFails)
{
	std::string file = fFolder.MakeFile("file");
	EXPECT_EQ(BDirectory(file.c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BDirectory((fFolder / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	// Without a folder, reading gives an error but counting gives 0, so a count alone can't tell
	// an unset folder from an empty one.
	BDirectory unset;
	BEntry entry;
	EXPECT_EQ(unset.GetNextEntry(&entry), B_NO_INIT);
	EXPECT_EQ(unset.CountEntries(), 0);
}

TEST_F(DirectoryTest, CreateFileTakesOrRefusesAnExistingOne)
{
	std::string existing = fFolder.MakeFile("person", "contents");
	// The length 4 keeps the closing NUL, which a string built from the bare literal would lose.
	ASSERT_TRUE(SetRawXattr(existing, "user.META:name", std::string("Ann\0", 4)));
	BDirectory dir(fFolder.Path().c_str());
	BFile file;
	// The last argument says whether an existing file is an error. With false the file is opened
	// and emptied instead.
	EXPECT_EQ(dir.CreateFile("person", &file, true), B_FILE_EXISTS);
	ASSERT_EQ(dir.CreateFile("person", &file, false), B_OK);
	EXPECT_TRUE(file.IsWritable());
	// Taken: the contents go, the attributes stay.
	off_t size = -1;
	file.GetSize(&size);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(RawXattr(existing, "user.META:name"), std::string("Ann\0", 4));

	ASSERT_EQ(dir.CreateFile("new", &file, true), B_OK);
	EXPECT_TRUE(BEntry((fFolder / "new").c_str()).IsFile());
	EXPECT_EQ(dir.CreateFile("missing/new", &file), B_ENTRY_NOT_FOUND);
}

TEST_F(DirectoryTest, CreateAndFindEntries)
{
	BDirectory dir(fFolder.Path().c_str());
	BDirectory made;
	ASSERT_EQ(dir.CreateDirectory("people", &made), B_OK);
	EXPECT_EQ(made.PathName(), fFolder / "people");
	EXPECT_EQ(dir.CreateDirectory("people", nullptr), B_FILE_EXISTS);
	BDirectory nested(&dir, "people");
	EXPECT_EQ(nested.InitCheck(), B_OK);

	BEntry entry;
	EXPECT_EQ(dir.FindEntry("people", &entry), B_OK);
	EXPECT_TRUE(entry.IsDirectory());
	EXPECT_EQ(dir.FindEntry("nobody", &entry), B_ENTRY_NOT_FOUND);
	// The entry still held "people" from the search before. A failed search must unset it, so that
	// no caller goes on with the old result.
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
}

TEST_F(DirectoryTest, ContainsLooksBelowAndByKind)
{
	std::string file = fFolder.MakeFile("sub/deep/file");
	// The link leads to a folder, yet the rows below count it as a link and not as a folder:
	// Contains judges the link itself.
	ASSERT_EQ(symlink("/", (fFolder / "sub/link").c_str()), 0);
	BDirectory dir((fFolder / "sub").c_str());
	// Relative paths start at the opened folder "sub", and ".." is worked out before comparing, so
	// "../sub/deep" is inside. The folder's parent is not. "subway" begins with the same text as
	// "sub" but lies beside it.
	const struct {
		std::string path;
		int32 flags;
		bool contained;
	} cases[] = {
		{ "deep", B_ANY_NODE, true },
		{ "deep/file", B_ANY_NODE, true },
		{ "deep/file", B_FILE_NODE, true },
		{ "deep/file", B_DIRECTORY_NODE, false },
		{ "deep", B_DIRECTORY_NODE, true },
		{ "link", B_SYMLINK_NODE, true },
		{ "link", B_DIRECTORY_NODE, false },
		{ "missing", B_ANY_NODE, false },
		{ file, B_ANY_NODE, true },
		{ "../sub/deep", B_ANY_NODE, true },
		{ "..", B_ANY_NODE, false },
		{ fFolder.Path(), B_ANY_NODE, false },
		{ fFolder / "subway", B_ANY_NODE, false },
	};
	for (const auto& row : cases)
		EXPECT_EQ(dir.Contains(row.path.c_str(), row.flags), row.contained) << row.path;
	BEntry entry(file.c_str());
	EXPECT_TRUE(dir.Contains(&entry));
}

} // namespace
