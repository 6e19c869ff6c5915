// Files by open mode: what may be read, written and created.
#include <gtest/gtest.h>

#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/File.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Opens files in the ways BFile offers, by path, ref, entry or folder and name, and checks what
// each open mode then allows. The status from InitCheck comes first; reading, writing, sizes and
// positions follow from it. Tests work on real files in a temporary folder of their own.
class FileTest : public ::testing::Test {
protected:
	TempFolder fFolder;
};

TEST_F(FileTest, OpenModes)
{
	fFolder.MakeFile("existing", "12345");
	// The rows share one folder and run in order. "erase" empties "existing", so the rows that
	// expect 5 bytes must come before it.
	const struct {
		const char* what;
		const char* name;
		uint32 mode;
		status_t status;
		bool readable, writable;
		off_t size;
	} cases[] = {
		{ "read only", "existing", B_READ_ONLY, B_OK, true, false, 5 },
		{ "write only", "existing", B_WRITE_ONLY, B_OK, false, true, 5 },
		{ "erase", "existing", B_READ_WRITE | B_ERASE_FILE, B_OK, true, true, 0 },
		{ "missing", "missing", B_READ_ONLY, B_ENTRY_NOT_FOUND, false, false, -1 },
		{ "create", "created", B_READ_WRITE | B_CREATE_FILE, B_OK, true, true, 0 },
		{ "exclusive on existing", "existing", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS,
		    B_FILE_EXISTS, false, false, -1 },
		{ "a folder", ".", B_READ_ONLY, B_IS_A_DIRECTORY, false, false, -1 },
	};
	for (const auto& row : cases) {
		BFile file((fFolder / row.name).c_str(), row.mode);
		EXPECT_EQ(file.InitCheck(), row.status) << row.what;
		EXPECT_EQ(file.IsReadable(), row.readable) << row.what;
		EXPECT_EQ(file.IsWritable(), row.writable) << row.what;
		// GetSize leaves the value alone when the file did not open, so -1 stands for no size in
		// the table.
		off_t size = -1;
		file.GetSize(&size);
		EXPECT_EQ(size, row.size) << row.what;
	}
}

TEST_F(FileTest, ReadWriteAndPositions)
{
	BFile file((fFolder / "data").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.Write("hello", 5), 5);
	EXPECT_EQ(file.Position(), 5);
	// WriteAt names its own offset, so the "J" replaces the "h" at 0 and the rest of "hello"
	// stays.
	ASSERT_EQ(file.WriteAt(0, "J", 1), 1);
	char buffer[8] = {};
	// Eight bytes are asked for and five exist, so 5 comes back. The buffer started as zeros,
	// which ends the string for the next check.
	EXPECT_EQ(file.ReadAt(0, buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "Jello");
	EXPECT_EQ(file.Seek(1, SEEK_SET), 1);
	// Reading from position 1 of "Jello" gives "el". Read adds no NUL, so the string below is
	// built with its length.
	EXPECT_EQ(file.Read(buffer, 2), 2);
	EXPECT_EQ(std::string(buffer, 2), "el");
	ASSERT_EQ(file.SetSize(2), B_OK);
	off_t size;
	file.GetSize(&size);
	EXPECT_EQ(size, 2);

	BFile readOnly((fFolder / "data").c_str(), B_READ_ONLY);
	// The refusal comes from the system, which reports EBADF for a write on a descriptor opened
	// for reading.
	EXPECT_EQ(readOnly.Write("x", 1), BStatusFromErrno(EBADF));
	BFile unset;
	EXPECT_EQ(unset.Read(buffer, 1), B_NO_INIT);
}

TEST_F(FileTest, OpensByRefEntryAndFolder)
{
	std::string path = fFolder.MakeFile("person", "p");
	BEntry entry(path.c_str());
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	BDirectory dir(fFolder.Path().c_str());
	EXPECT_EQ(BFile(&ref, B_READ_ONLY).InitCheck(), B_OK);
	EXPECT_EQ(BFile(&entry, B_READ_ONLY).InitCheck(), B_OK);
	EXPECT_EQ(BFile(&dir, "person", B_READ_ONLY).InitCheck(), B_OK);
	// Only the name differs from the ref that worked, so the failure must come from the missing
	// file and not from the folder.
	entry_ref missing = ref;
	missing.name = "nobody";
	EXPECT_EQ(BFile(&missing, B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
	// A bare nullptr would fit several constructors. The typed pointer picks the one that takes a
	// ref.
	const entry_ref* none = nullptr;
	EXPECT_EQ(BFile(none, B_READ_ONLY).InitCheck(), B_BAD_VALUE);
}

} // namespace
