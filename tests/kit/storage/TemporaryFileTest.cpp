// A replacement built beside its target: the target is the old file or the
// new one whole, nothing is left behind, every legal target name can be
// replaced, and only temporary files that are provably ours and abandoned
// are cleaned up. Each runs with unnamed temporary files (O_TMPFILE) and as
// on a filesystem without them, where the file is named from the start.
#include <algorithm>
#include <gtest/gtest.h>

#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/ProcessStamp.h>

#include "StorageTestSupport.h"
#include "kit/support/PausedChild.h"

using namespace storage_test;

namespace {

constexpr const char* kStamp = "user.zem.temporary";

enum class Naming { kUnnamed, kNamed };

// Becomes part of the test's name, where googletest accepts only letters, digits and underscores.
std::string
NamingName(Naming naming)
{
	return naming == Naming::kUnnamed ? "Unnamed" : "Named";
}

// For kNamed the first open inside Create fails with EOPNOTSUPP, as O_TMPFILE does on a filesystem
// without it, and Create falls back to a named file. The fault ends on return, so later steps on
// the file run undisturbed.
status_t
CreateAs(TemporaryFile* file, Naming naming, const std::string& folder, const std::string& name,
    mode_t mode = 0600)
{
	if (naming == Naming::kUnnamed)
		return file->Create(folder, name, mode);
	StorageFault noUnnamedFiles(kCallOpen, 1, EOPNOTSUPP);
	return file->Create(folder, name, mode);
}

std::vector<std::string>
Entries(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	// Directory order is unspecified; sorting makes lists comparable and puts names with a leading
	// dot before "target".
	std::sort(names.begin(), names.end());
	return names;
}

std::string
Contents(const std::string& path)
{
	FILE* file = fopen(path.c_str(), "r");
	if (file == nullptr)
		return "<missing>";
	std::string bytes;
	char buffer[256];
	for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
		bytes.append(buffer, got);
	fclose(file);
	return bytes;
}

class TemporaryFileTest : public ::testing::TestWithParam<Naming> {
protected:
	TempFolder fFolder;
	std::string fTarget = fFolder.MakeFile("target", "old");
};

TEST_P(TemporaryFileTest, ACommitReplacesTheTargetWhole)
{
	ASSERT_EQ(chmod(fTarget.c_str(), 0640), 0);
	TemporaryFile file;
	ASSERT_EQ(CreateAs(&file, GetParam(), fFolder.Path(), "target", 0640), B_OK);
	ASSERT_EQ(file.WriteAll("new bytes", 9), B_OK);
	EXPECT_EQ(file.TargetPath(), fTarget);
	EXPECT_EQ(Contents(fTarget), "old");

	std::vector<std::string> during = Entries(fFolder.Path());
	if (GetParam() == Naming::kUnnamed) {
		EXPECT_EQ(during, std::vector<std::string> { "target" });
	} else {
		ASSERT_EQ(during.size(), 2u);
		// The dot that starts a temporary name sorts before the "t" of "target", so the temporary
		// is entry 0.
		const std::string& temporary = during[0];
		EXPECT_TRUE(TemporaryFile::IsTemporaryName(temporary)) << temporary;
		// Stamped as ours and alive, so no clean-up takes it.
		EXPECT_EQ(RawXattr(fFolder / temporary, kStamp), ProcessStamp::Current());
		EXPECT_EQ(TemporaryFile::RemoveStrays(fFolder.Path()), 0);
	}

	ASSERT_EQ(file.Commit(), B_OK);
	EXPECT_EQ(Entries(fFolder.Path()), std::vector<std::string> { "target" });
	EXPECT_EQ(Contents(fTarget), "new bytes");
	struct stat st;
	ASSERT_EQ(stat(fTarget.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	EXPECT_FALSE(RawXattr(fTarget, kStamp).has_value()) << "the stamp stayed on the file";
}

TEST_P(TemporaryFileTest, AFailedStepLeavesTheTargetAndNoTemporary)
{
	// Each row breaks one step of writing or committing. The last has call 0, which arms no fault:
	// the file is simply destroyed without a commit.
	const struct {
		const char* what;
		uint32 call;
		int error;
	} cases[] = {
		{ "full disk on write", kCallWrite, ENOSPC },
		{ "flush fails", kCallFsync, EIO },
		{ "naming fails", kCallLink, ENOSPC },
		{ "close fails", kCallClose, EIO },
		{ "rename fails", kCallRename, EIO },
		{ "never committed", 0, 0 },
	};
	for (const auto& c : cases) {
		// A file named from the start is not linked into place, so this fault would never be hit
		// and the check that it fired would fail.
		if (c.call == kCallLink && GetParam() == Naming::kNamed)
			continue;
		{
			TemporaryFile file;
			ASSERT_EQ(CreateAs(&file, GetParam(), fFolder.Path(), "target"), B_OK) << c.what;
			if (c.call != 0) {
				// Armed after creation, so only WriteAll and Commit can meet it, and ended before
				// the file's destructor runs. Whichever of the two steps fails first supplies the
				// status.
				StorageFault fault(c.call, 1, c.error, -1);
				status_t status = file.WriteAll("new", 3);
				if (status == B_OK)
					status = file.Commit();
				EXPECT_EQ(status, BStatusFromErrno(c.error)) << c.what;
				EXPECT_GT(fault.Failed(), 0) << c.what;
			}
		}
		// Checked once the file is out of scope, since its destructor may be what removes the
		// temporary.
		EXPECT_EQ(Contents(fTarget), "old") << c.what;
		EXPECT_EQ(Entries(fFolder.Path()), std::vector<std::string> { "target" }) << c.what;
	}
}

// A name made from the target's would pass the limit of 255 bytes.
TEST_P(TemporaryFileTest, EveryLegalTargetNameCanBeReplaced)
{
	for (size_t length : { 1, 200, 240, 244, 252, 255 }) {
		std::string name(length, 'x');
		std::string path = fFolder.MakeFile(name, "old");
		TemporaryFile file;
		status_t status = CreateAs(&file, GetParam(), fFolder.Path(), name);
		if (status == B_OK)
			status = file.WriteAll("new", 3);
		if (status == B_OK)
			status = file.Commit();
		EXPECT_EQ(status, B_OK) << length << " bytes: " << BStatusString(status);
		EXPECT_EQ(Contents(path), "new") << length << " bytes";
		// Removing each target lets the final listing show that no temporary was left at any
		// length.
		ASSERT_EQ(unlink(path.c_str()), 0);
	}
	EXPECT_EQ(Entries(fFolder.Path()), std::vector<std::string> { "target" });
}

INSTANTIATE_TEST_SUITE_P(Namings, TemporaryFileTest,
    ::testing::Values(Naming::kUnnamed, Naming::kNamed),
    [](const auto& info) { return NamingName(info.param); });

TEST(TemporaryFileWriteTest, WritesAFileAtomicallyWithTheModeGiven)
{
	TempFolder folder;
	std::string path = folder / std::string(255, 'w');
	// This mask would cut 0644 down to 0600, so the mode check below fails if the mode is only
	// passed to open. The mask belongs to the whole process and is restored before the first
	// assertion can leave the test.
	mode_t old = umask(077);
	status_t status = TemporaryFile::WriteAtomically(path, "bytes", 5, 0644);
	umask(old);
	ASSERT_EQ(status, B_OK);
	EXPECT_EQ(Contents(path), "bytes");
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0644u);
	EXPECT_EQ(
	    TemporaryFile::WriteAtomically(folder / "missing/file", "x", 1, 0600), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> { std::string(255, 'w') });
}

TEST(TemporaryFileNameTest, OnlyOurNamesAreTemporaryNames)
{
	// A temporary name is the prefix, with its dot, and exactly 16 lowercase hex digits. The near
	// misses have 15 or 17 digits, capitals, a "g" or no dot.
	const struct {
		const char* name;
		bool temporary;
	} cases[] = {
		{ ".zem-save-0123456789abcdef", true },
		{ ".zem-save-ffffffffffffffff", true },
		{ ".zem-save-0123456789abcde", false },
		{ ".zem-save-0123456789abcdef0", false },
		{ ".zem-save-0123456789ABCDEF", false },
		{ ".zem-save-0123456789abcdeg", false },
		{ "zem-save-0123456789abcdef", false },
		{ ".notes.zem-save-999999-1", false },
		{ ".Ada.zem-save-123-0", false },
		{ ".Ada.zem-attrs", false },
		{ ".zem-save-", false },
		{ "", false },
	};
	for (const auto& c : cases)
		EXPECT_EQ(TemporaryFile::IsTemporaryName(c.name), c.temporary) << '"' << c.name << '"';
}

// The stamp of a process that ran and has ended.
std::string
StampOfAnEndedProcess()
{
	// The stamp is taken while the child still exists, because the return value is made before
	// child is destroyed. It is empty if no child started; the caller checks that, and that the
	// process has ended, before using it.
	PausedChild child;
	return child.Pid() > 0 ? ProcessStamp::Of(child.Pid()) : "";
}

TEST(TemporaryFileStrayTest, OnlyOurAbandonedTemporariesAreRemoved)
{
	TempFolder folder;
	const std::string own = ProcessStamp::Current();
	const std::string ended = StampOfAnEndedProcess();
	ASSERT_FALSE(ended.empty());
	ASSERT_TRUE(ProcessStamp::HasEnded(ended));
	// Replaces what stands before the first space and keeps the rest of this live process's stamp.
	// The file is still expected to go, so the first part alone can mark a stamp as ended.
	std::string otherBoot = "00000000-0000-0000-0000-000000000000" + own.substr(own.find(' '));
	// Removal needs both a temporary name and a stamp of an ended process. The b rows have the
	// name but a live, absent or unreadable stamp; one of the last three has an ended stamp but a
	// foreign name.
	const struct {
		const char* name;
		std::string stamp;
		bool removed;
	} cases[] = {
		{ ".zem-save-00000000000000a1", ended, true },
		{ ".zem-save-00000000000000a2", otherBoot, true },
		{ ".zem-save-00000000000000b1", own, false },
		{ ".zem-save-00000000000000b2", ProcessStamp::Of(getppid()), false },
		{ ".zem-save-00000000000000b3", "", false },
		{ ".zem-save-00000000000000b4", "not a stamp", false },
		// Another program's files, whatever their age or stamp.
		{ ".notes.zem-save-999999-1", "", false },
		{ ".notes.zem-save-999998-1", ended, false },
		{ ".Alice.zem-save-999997-0", "", false },
	};
	for (const auto& c : cases) {
		std::string path = folder.MakeFile(c.name, "partial");
		if (!c.stamp.empty()) {
			ASSERT_TRUE(SetRawXattr(path, kStamp, c.stamp)) << c.name;
		}
		// Leaves the access time alone and sets the modification time two hours back, so no file
		// here is spared merely for being new.
		struct timespec times[2] = { { 0, UTIME_OMIT }, { time(nullptr) - time_t(2) * 3600, 0 } };
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	}
	// Not a regular file: a folder and a link, both to stamped, ended ones.
	std::string inner = folder.MakeFile("elsewhere/.zem-save-00000000000000c1", "partial");
	// This file has a fitting name and an ended stamp, yet must survive: the clean-up may neither
	// descend into the subfolder nor follow the link made next.
	ASSERT_TRUE(SetRawXattr(inner, kStamp, ended));
	ASSERT_EQ(symlink(inner.c_str(), (folder / ".zem-save-00000000000000c2").c_str()), 0);
	ASSERT_EQ(mkdir((folder / ".zem-save-00000000000000c3").c_str(), 0755), 0);
	ASSERT_TRUE(SetRawXattr(folder / ".zem-save-00000000000000c3", kStamp, ended));

	// Just the rows ending in a1 and a2.
	EXPECT_EQ(TemporaryFile::RemoveStrays(folder.Path()), 2);
	for (const auto& c : cases) {
		struct stat st;
		// lstat does not follow links, so a nonzero result means the entry itself is gone.
		EXPECT_EQ(lstat((folder / c.name).c_str(), &st) != 0, c.removed) << c.name;
	}
	EXPECT_TRUE(std::filesystem::exists(inner));
	EXPECT_TRUE(std::filesystem::is_symlink(folder / ".zem-save-00000000000000c2"));
	EXPECT_TRUE(std::filesystem::is_directory(folder / ".zem-save-00000000000000c3"));
}

} // namespace
