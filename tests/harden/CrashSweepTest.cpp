// A crash at any storage call of a save leaves the old file or the new one,
// never a mixture, and the next start removes what the crash left behind.
// A child process saves with a fault that ends it right before call k; the
// parent then reads everything back. k runs until the save completes.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include <storage/AttributeSidecar.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>

#include "HardenSupport.h"
#include "kit/storage/StorageTestSupport.h"
#include "prefs/FileAccess.h"
#include "prefs/LanguageFolder.h"

using namespace harden;
using namespace storage_test;

namespace {

constexpr int32 kMaxCalls = 2000;

struct SweepCount {
	int32 cases = 0;
	int32 allOld = 0;
	int32 allNew = 0;
	int32 mixed = 0;

	void Add(bool isOld, bool isNew, int32 k)
	{
		cases++;
		allOld += isOld ? 1 : 0;
		allNew += isNew ? 1 : 0;
		if (!isOld && !isNew) {
			mixed++;
			ADD_FAILURE() << "a crash before call " << k << " left neither the old nor the new";
		}
	}
};

std::vector<std::string>
Entries(const std::string& folder)
{
	std::vector<std::string> names;
	ListFolderEntries(folder.c_str(), &names);
	std::sort(names.begin(), names.end());
	return names;
}

bool
HasTemporaries(const std::string& folder)
{
	for (const std::string& name : Entries(folder)) {
		if (TemporaryFile::IsTemporaryName(name))
			return true;
	}
	return false;
}

// Crashes a child right before storage call k of save; returns whether the
// save ran to its end instead.
bool
CrashAt(int32 k, const std::function<status_t()>& save)
{
	int code = RunInChild([&] {
		StorageFault crash(kCallAny, k, StorageFault::kCrash);
		return save() == B_OK ? 0 : 1;
	});
	EXPECT_TRUE(code == 0 || code == StorageFault::kCrashExitCode) << "call " << k << ": " << code;
	return code != StorageFault::kCrashExitCode;
}

struct ContactCase {
	const char* what;
	size_t fieldLength;
};

class CrashSweepTest : public ::testing::TestWithParam<ContactCase> { };

TEST_P(CrashSweepTest, EveryCrashPointOfAContactSaveLeavesAllOldOrAllNew)
{
	TempFolder folder;
	std::string path = folder.MakeFile("Person", "contents stay");
	const std::string foreign("\x00\x01tag\xff", 6);
	ASSERT_TRUE(SetRawXattr(path, "user.other:tag", foreign));
	PersonFieldTexts oldTexts = Texts('o', GetParam().fieldLength);
	PersonFieldTexts newTexts = Texts('n', GetParam().fieldLength);
	ASSERT_EQ(SaveContact(path, oldTexts, 0x10, 0x20), B_OK);
	const ContactState oldState = ExpectedContact(oldTexts, 0x10, 0x20);
	const ContactState newState = ExpectedContact(newTexts, 0x30, 0x40);
	ASSERT_EQ(ReadContact(path), oldState);
	bool usesSidecar = Entries(folder.Path()).size() > 1;

	SweepCount count;
	for (int32 k = 1; k <= kMaxCalls; k++) {
		bool finished = CrashAt(k, [&] { return SaveContact(path, newTexts, 0x30, 0x40); });
		ContactState now = ReadContact(path);
		count.Add(now == oldState, now == newState, k);
		EXPECT_EQ(RawXattr(path, "user.other:tag"), foreign) << "call " << k;
		BFile file(path.c_str(), B_READ_ONLY);
		char contents[32] = {};
		EXPECT_EQ(file.ReadAt(0, contents, sizeof(contents)), 13) << "call " << k;

		// The next start: whatever the crash left is removed.
		TemporaryFile::RemoveStrays(folder.Path());
		EXPECT_FALSE(HasTemporaries(folder.Path())) << "call " << k;
		if (finished)
			break;
		if (now == newState) {
			ASSERT_EQ(SaveContact(path, oldTexts, 0x10, 0x20), B_OK);
		}
	}
	std::printf("crash sweep, contact save (%s%s): %d cases, %d all-old, %d all-new, %d mixed\n",
	    GetParam().what, usesSidecar ? ", with sidecar" : "", count.cases, count.allOld,
	    count.allNew, count.mixed);
	EXPECT_EQ(count.mixed, 0);
	EXPECT_GT(count.allOld, 0);
	EXPECT_GT(count.allNew, 0);
	EXPECT_LT(count.cases, kMaxCalls);
	// Records of saves that never finished go with the next good save.
	ASSERT_EQ(SaveContact(path, newTexts, 0x30, 0x40), B_OK);
	AttributeSidecar sidecar;
	if (sidecar.Load(AttributeSidecar::PathFor(path)) == B_OK) {
		EXPECT_EQ(sidecar.Records().size(), 1u);
	}
	EXPECT_EQ(ReadContact(path), newState);
}

INSTANTIATE_TEST_SUITE_P(Contacts, CrashSweepTest,
    ::testing::Values(
        ContactCase { "short fields", 12 }, ContactCase { "fields at 255 bytes", kFieldLimit }),
    [](const auto& info) { return info.index == 0 ? "Short" : "Full"; });

// A failure at any call (a full disk, an I/O error) is reported and leaves
// the old contact, or the save succeeded: never an error with new values or
// success with old ones, and no temporary file is left.
TEST(FailureSweepTest, EveryFailedCallOfAContactSaveKeepsTheOldContact)
{
	TempFolder folder;
	std::string path = folder.MakeFile("Person");
	const PersonFieldTexts oldTexts = Texts('o');
	const PersonFieldTexts newTexts = Texts('n');
	const ContactState oldState = ExpectedContact(oldTexts, 1, 2);
	const ContactState newState = ExpectedContact(newTexts, 3, 4);
	for (int error : { ENOSPC, EIO, EDQUOT }) {
		SweepCount count;
		for (int32 k = 1; k <= kMaxCalls; k++) {
			ASSERT_EQ(SaveContact(path, oldTexts, 1, 2), B_OK);
			status_t status;
			int32 failed;
			{
				StorageFault fault(kCallAny, k, error);
				status = SaveContact(path, newTexts, 3, 4);
				failed = fault.Failed();
			}
			ContactState now = ReadContact(path);
			count.Add(status != B_OK && now == oldState, status == B_OK && now == newState, k);
			EXPECT_FALSE(HasTemporaries(folder.Path())) << strerror(error) << " at call " << k;
			if (failed == 0)
				break;
		}
		std::printf("failure sweep, contact save, %s: %d cases, %d kept old with an error, %d "
		            "saved\n",
		    strerror(error), count.cases, count.allOld, count.allNew);
		EXPECT_EQ(count.mixed, 0);
		EXPECT_GT(count.allOld, 0);
	}
}

TEST(SettingsCrashSweepTest, EveryCrashPointOfASettingsSaveLeavesAllOldOrAllNew)
{
	TempFolder folder;
	const std::string name = "People.zem_settings";
	const std::string path = folder / name;
	const std::string oldBytes(300, 'o');
	const std::string newBytes(5000, 'n');
	ASSERT_EQ(WriteFileAtomically(folder.Path(), name, oldBytes), B_OK);
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);

	SweepCount count;
	for (int32 k = 1; k <= kMaxCalls; k++) {
		bool finished
		    = CrashAt(k, [&] { return WriteFileAtomically(folder.Path(), name, newBytes); });
		std::string now;
		ASSERT_EQ(ReadRegularFile(path.c_str(), 1 << 20, &now), B_OK) << "call " << k;
		count.Add(now == oldBytes, now == newBytes, k);
		struct stat st;
		ASSERT_EQ(stat(path.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, 0640u) << "call " << k;
		TemporaryFile::RemoveStrays(folder.Path());
		EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> { name }) << "call " << k;
		if (finished)
			break;
		if (now == newBytes) {
			ASSERT_EQ(WriteFileAtomically(folder.Path(), name, oldBytes), B_OK);
		}
	}
	std::printf("crash sweep, settings save: %d cases, %d all-old, %d all-new, %d mixed\n",
	    count.cases, count.allOld, count.allNew, count.mixed);
	EXPECT_EQ(count.mixed, 0);
	EXPECT_GT(count.allOld, 0);
	EXPECT_GT(count.allNew, 0);
}

// Another program's files named as ours once were stay, whatever their
// age: neither a contact's save nor a settings save removes them.
TEST(StrayFilesTest, SavesKeepOtherProgramsFilesOfSimilarNames)
{
	TempFolder folder;
	std::string path = folder.MakeFile("Person");
	const char* others[] = { ".notes.zem-save-999999-1", ".Person.zem-save-999999-0",
		".People.zem_settings.zem-save-999999-2", ".notes.zem-save-1-1" };
	for (const char* name : others) {
		std::string other = folder.MakeFile(name, "someone's");
		struct timespec times[2] = { { 0, UTIME_OMIT }, { time(nullptr) - time_t(2) * 3600, 0 } };
		ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
	}
	ASSERT_EQ(SaveContact(path, Texts('o'), 1, 2), B_OK);
	ASSERT_EQ(WriteFileAtomically(folder.Path(), "People.zem_settings", "settings"), B_OK);
	for (const char* name : others) {
		std::string bytes;
		EXPECT_EQ(ReadRegularFile((folder / name).c_str(), 100, &bytes), B_OK) << name;
		EXPECT_EQ(bytes, "someone's") << name;
	}
}

} // namespace
