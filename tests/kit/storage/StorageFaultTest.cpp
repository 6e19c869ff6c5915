// Failures of the system, made on purpose through the storage seam or met
// for real (a full volume, a user without permission), must come back as
// the status that says what happened, with the old data left in place.
#include <future>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <thread>

#include <storage/File.h>
#include <storage/Node.h>
#include <storage/StorageIO.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Reads through the kit, so it finds a value in an xattr or beside the file alike. The stored
// terminator is kept: "old" written with length 4 comes back as four bytes, which is why expected
// strings are built with an explicit length.
std::string
Value(const BNode& node, const char* name)
{
	char buffer[64];
	ssize_t read = node.ReadAttr(name, B_STRING_TYPE, 0, buffer, sizeof(buffer));
	return read < 0 ? "<missing>" : std::string(buffer, size_t(read));
}

class StorageFaultTest : public ::testing::Test {
protected:
	TempFolder fFolder;
	std::string fPath = fFolder.MakeFile("node");
};

TEST_F(StorageFaultTest, TheNthWriteFailsWithTheChosenError)
{
	const struct {
		int error;
		status_t status;
	} cases[] = {
		{ EACCES, B_PERMISSION_DENIED },
		{ EIO, B_IO_ERROR },
		{ EDQUOT, B_QUOTA_EXCEEDED },
		{ EROFS, B_READ_ONLY_DEVICE },
	};
	const char* names[] = { "META:a", "META:b", "META:c" };
	for (const auto& row : cases) {
		for (int32 failAt = 1; failAt <= 3; failAt++) {
			BNode node(fPath.c_str());
			for (const char* name : names)
				node.WriteAttr(name, B_STRING_TYPE, 0, "old", 4);
			// Armed only after the old values are written, so those calls are not counted, and
			// gone before the next round writes its own. With failAt 2 the results are 4, the
			// error, 4, and only META:b still holds "old".
			StorageFault fault(kCallSetXattr, failAt, row.error);
			for (int32 call = 1; call <= 3; call++) {
				const char* name = names[call - 1];
				ssize_t result = node.WriteAttr(name, B_STRING_TYPE, 0, "new", 4);
				bool fails = call == failAt;
				EXPECT_EQ(result, fails ? ssize_t(row.status) : 4)
				    << strerror(row.error) << " at " << failAt << ", call " << call;
				EXPECT_EQ(Value(node, name), std::string(fails ? "old" : "new", 4))
				    << strerror(row.error) << " at " << failAt << ", call " << call;
			}
			// Three calls for three writes: a failed one is not tried again.
			EXPECT_EQ(fault.Seen(), 3);
			EXPECT_EQ(fault.Failed(), 1);
		}
	}
}

// A value the filesystem has no room or support for is kept beside the
// file instead; it reads back the same and is not also an xattr.
TEST_F(StorageFaultTest, RefusedWritesGoBesideTheFile)
{
	// ENOSPC while the volume has room means the file's attribute space is full.
	const int errors[] = { ENOTSUP, E2BIG, ENOSPC };
	const char* names[] = { "META:a", "META:b", "META:c" };
	for (int error : errors) {
		for (int32 failAt = 1; failAt <= 3; failAt++) {
			// A new folder for each round, so a value kept beside the file in one round cannot
			// turn up in the next.
			TempFolder folder;
			std::string path = folder.MakeFile("node");
			BNode node(path.c_str());
			for (const char* name : names)
				node.WriteAttr(name, B_STRING_TYPE, 0, "old", 4);
			StorageFault fault(kCallSetXattr, failAt, error);
			for (int32 call = 1; call <= 3; call++) {
				const char* name = names[call - 1];
				std::string what = std::string(strerror(error)) + " at " + std::to_string(failAt)
				    + ", call " + std::to_string(call);
				EXPECT_EQ(node.WriteAttr(name, B_STRING_TYPE, 0, "new", 4), 4) << what;
				EXPECT_EQ(Value(node, name), std::string("new\0", 4)) << what;
				bool refused = call == failAt;
				EXPECT_EQ(RawXattr(path, std::string("user.") + name).has_value(), !refused)
				    << what;
			}
			EXPECT_EQ(fault.Failed(), 1);
		}
	}
}

TEST_F(StorageFaultTest, AWriteWithNoRoomAnywhereIsRefused)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "old", 4), 4);
	// Not even the few bytes linking the file to a sidecar fit.
	StorageFault fault(kCallSetXattr, 1, E2BIG, -1);
	// The -1 lets every xattr write fail from the first on, so the link to a sidecar is refused
	// too and the caller gets the error.
	EXPECT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "new", 4), B_ATTRIBUTE_TOO_BIG);
	EXPECT_EQ(Value(node, "META:a"), std::string("old\0", 4));
}

TEST_F(StorageFaultTest, FailuresCanLast)
{
	BNode node(fPath.c_str());
	{
		// Call 1 passes, calls 2, 3 and 4 fail, which gives the three failures counted below. The
		// scope ends the fault, so the last write succeeds again.
		StorageFault fault(kCallSetXattr, 2, EIO, -1);
		EXPECT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "1", 2), 2);
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "2", 2), B_IO_ERROR) << i;
		EXPECT_EQ(fault.Failed(), 3);
	}
	EXPECT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "3", 2), 2);
}

TEST_F(StorageFaultTest, OnlyTheChosenCallsCount)
{
	// Without a fourth argument just one call fails: the first node's open. The second node opens
	// normally, and its attribute write is not an open, so two calls are seen.
	StorageFault fault(kCallOpen, 1, EMFILE);
	BNode node(fPath.c_str());
	EXPECT_EQ(node.InitCheck(), BStatusFromErrno(EMFILE));
	BNode next(fPath.c_str());
	EXPECT_EQ(next.InitCheck(), B_OK);
	EXPECT_EQ(next.WriteAttr("META:a", B_STRING_TYPE, 0, "x", 2), 2);
	EXPECT_EQ(fault.Seen(), 2);
}

TEST_F(StorageFaultTest, ANewerFaultOutlivesTheOlderOne)
{
	BNode node(fPath.c_str());
	// Held by pointer so that it can end before the newer fault, against the usual order of
	// scopes. Its end must not disarm the newer one; the two errors differ, so the status shows
	// which fault answered.
	auto older = std::make_unique<StorageFault>(kCallSetXattr, 1, EIO, -1);
	StorageFault newer(kCallSetXattr, 1, EACCES, -1);
	older.reset();
	EXPECT_EQ(node.WriteAttr("META:a", B_STRING_TYPE, 0, "x", 2), B_PERMISSION_DENIED);
}

TEST_F(StorageFaultTest, FailedReadsAndListingsReport)
{
	BNode node(fPath.c_str());
	node.WriteAttr("META:a", B_STRING_TYPE, 0, "x", 2);
	attr_info info;
	char name[B_ATTR_NAME_LENGTH];
	{
		StorageFault fault(kCallGetXattr, 1, EIO);
		EXPECT_EQ(node.GetAttrInfo("META:a", &info), B_IO_ERROR);
	}
	{
		StorageFault fault(kCallListXattr, 1, EIO);
		EXPECT_EQ(node.GetNextAttrName(name), B_IO_ERROR);
	}
	// The failed listing did not use up a name: the same node still starts at the first one.
	EXPECT_EQ(node.GetNextAttrName(name), B_OK);
	EXPECT_STREQ(name, "META:a");
}

TEST_F(StorageFaultTest, ShortFileWritesAreErrors)
{
	BFile file(fPath.c_str(), B_READ_WRITE);
	StorageFault fault(kCallWrite, 1, ENOSPC);
	EXPECT_EQ(file.Write("abc", 3), B_DEVICE_FULL);
	off_t size = -1;
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 0);
}

TEST_F(StorageFaultTest, CountsCallsFromEveryThread)
{
	constexpr int32 kThreads = 4;
	constexpr int32 kWrites = 25;
	// Set to fail on call 101, one past the 4 * 25 writes of the threads. If a count were lost
	// between threads, the final write would be call 100 or less and would succeed.
	StorageFault fault(kCallSetXattr, kThreads * kWrites + 1, EIO);
	auto work = [this](int32 thread) {
		BNode node(fPath.c_str());
		std::string name = "META:t" + std::to_string(thread);
		int32 written = 0;
		for (int32 i = 0; i < kWrites; i++)
			written += node.WriteAttr(name.c_str(), B_STRING_TYPE, 0, "x", 2) == 2;
		return written;
	};
	std::vector<std::future<int32>> results;
	for (int32 thread = 0; thread < kThreads; thread++)
		results.push_back(std::async(std::launch::async, work, thread));
	int32 written = 0;
	for (std::future<int32>& result : results) {
		// The reaper: a stuck writer fails the test instead of hanging it.
		ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
		written += result.get();
	}
	EXPECT_EQ(written, kThreads * kWrites);
	EXPECT_EQ(fault.Seen(), kThreads * kWrites);
	BNode node(fPath.c_str());
	EXPECT_EQ(node.WriteAttr("META:last", B_STRING_TYPE, 0, "x", 2), B_IO_ERROR);
}

TEST(StoragePermissionTest, AnotherUsersFileRefusesWrites)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to switch to the user nobody";
	TempFolder folder;
	std::string path = folder.MakeFile("person");
	// The check runs in a forked child, where a failed expectation would not reach this process,
	// so the outcome travels as the exit code: 0 refused as expected, 1 another result, 2 the node
	// could not be opened.
	int result = RunAsNobody([&path] {
		BNode node(path.c_str());
		if (node.InitCheck() != B_OK)
			return 2;
		ssize_t written = node.WriteAttr("META:name", B_STRING_TYPE, 0, "x", 2);
		return written == B_PERMISSION_DENIED || written == B_NOT_ALLOWED ? 0 : 1;
	});
	EXPECT_EQ(result, 0);
	EXPECT_FALSE(RawXattr(path, "user.META:name").has_value());
}

// A small ext4 volume, loop-mounted and filled up, for real "disk full".
class FullVolume {
public:
	FullVolume()
	{
		std::string image = fFolder / "volume.img";
		fMount = fFolder / "mnt";
		mkdir(fMount.c_str(), 0755);
		// The steps are chained, so a failure in one leaves fMounted false: the destructor then
		// unmounts nothing and the test skips.
		if (!RunCommand("truncate -s 4M '" + image + "' && mkfs.ext4 -q -F -I 256 '" + image
		        + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + fMount
		        + "' 2>/dev/null"))
			return;
		fMounted = true;
		// Large blocks fill most of the volume, small ones the remainder. Each dd is meant to end
		// in an error when space runs out, hence the semicolons and the ignored result.
		RunCommand("dd if=/dev/zero of='" + fMount
		    + "/fill' bs=64k 2>/dev/null; dd if=/dev/zero of='" + fMount
		    + "/rest' bs=1k 2>/dev/null; sync");
	}
	~FullVolume()
	{
		// This body runs before fFolder is destroyed, so the volume is detached before the folder
		// holding its mount point goes.
		if (fMounted)
			umount2(fMount.c_str(), MNT_DETACH);
	}
	bool Mounted() const { return fMounted; }
	std::string File(const char* name) const { return fMount + "/" + name; }

private:
	TempFolder fFolder;
	std::string fMount;
	bool fMounted = false;
};

TEST(StorageFullVolumeTest, AFullVolumeReadsAsDeviceFull)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to mount a volume";
	FullVolume volume;
	if (!volume.Mounted())
		GTEST_SKIP() << "loop mounts are not available here";
	std::string path = volume.File("person");
	// An empty file needs an inode but no data block, so it can often still be made on a full
	// volume.
	int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
	if (fd < 0)
		GTEST_SKIP() << "no inode left on the full volume";
	close(fd);
	BNode node(path.c_str());
	// Too big for the inode, so it needs a block the volume does not have.
	std::string value(500, 'v');
	// 500 bytes cannot fit in the 256-byte inodes chosen above. Unlike an ENOSPC on a volume with
	// room, this one cannot be met by keeping the value beside the file.
	EXPECT_EQ(
	    node.WriteAttr("META:note", B_STRING_TYPE, 0, value.data(), value.size()), B_DEVICE_FULL);
}

} // namespace
