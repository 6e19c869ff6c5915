// The recovery store on a real folder: when it writes (a quiet period after
// the last change, never on every change, at the latest a while after the
// first), that removing wins over a pending write, that the folder and files
// are private, what a failing disk leaves, and which files the next start
// takes back: orphans yes, a running program's no, damaged ones put aside.
#include "recovery/RecoveryStore.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <storage/StorageIO.h>
#include <support/OS.h>
#include <support/ProcessStamp.h>

#include "common/Headless.h"
#include "common/ScratchFolder.h"
#include "common/ThreadState.h"
#include "kit/support/PausedChild.h"
#include "recovery/RecoveryFormat.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so a missing record reaches
// the caller as no bytes at all.
std::string
ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

// Fills both a text field and a colour, so that comparing whole records also covers the colours;
// the name tells the records of one test apart.
RecoveryRecord
Person(const std::string& name)
{
	RecoveryRecord record;
	record.fields[kFieldName] = name;
	record.colours[0] = RecoveryColour { 10, 20, 30 };
	return record;
}

// The record a file holds; an empty record when it cannot be read.
RecoveryRecord
Stored(const std::string& path, std::string* owner = nullptr)
{
	RecoveryRecord record;
	std::string ignored;
	std::string why;
	// The result of decoding is dropped, so a bad file shows up as a mismatch in the caller's
	// comparison. The owner goes to the caller only when a place for it was given.
	RecoveryFormat::Decode(ReadAll(path), &record, owner != nullptr ? owner : &ignored, &why);
	return record;
}

// 'Z' is the state Linux shows for a process that has ended but has not yet been waited for by its
// parent.
bool
IsZombie(pid_t pid)
{
	return ThreadState::Of(pid, pid).state == 'Z';
}

// The stamp with its last word, the start time, moved on: the same number
// taken by a later process.
std::string
Reused(const std::string& stamp)
{
	// The cut is after the last blank, so the earlier words stay as they are: "a 7 100" becomes "a
	// 7 101". The last word must be a number, or stoull throws.
	size_t blank = stamp.rfind(' ');
	return stamp.substr(0, blank + 1) + std::to_string(std::stoull(stamp.substr(blank + 1)) + 1);
}

// Each test plants its files first where it needs any, then makes a store as a local variable. The
// store therefore goes before the fixture does, which keeps the clock it was given valid, since
// that clock reads a member of the fixture.
class RecoveryStoreTest : public testing::Test {
protected:
	// A fatal failure here keeps the test body from running, so nothing is written when there is
	// no scratch folder.
	void SetUp() override { ASSERT_FALSE(fScratch.Path().empty()); }

	// With ownClock the store sees the time in fNow, which stands still until SetClock moves it.
	// Without it a null clock is passed, and the store goes by real time.
	std::unique_ptr<RecoveryStore> MakeStore(bool ownClock = false)
	{
		RecoveryStore::Clock clock = nullptr;
		if (ownClock)
			clock = [this] { return fNow.load(); };
		return std::make_unique<RecoveryStore>(fFolder, clock);
	}

	void SetClock(RecoveryStore* store, bigtime_t now)
	{
		// The new time must be in place before the store is told, or it could look at the old time
		// and find nothing due.
		fNow = now;
		store->ClockChanged();
	}

	std::string PathOf(const std::string& name) const { return fFolder + "/" + name; }

	// Writes a record file as another process would have.
	void Plant(const std::string& name, const RecoveryRecord& record, const std::string& owner)
	{
		// Plant may run before any store has made the folder. The unnamed stream below is closed
		// at the end of its statement, so the file is complete on return.
		fs::create_directories(fFolder);
		std::ofstream(PathOf(name), std::ios::binary) << RecoveryFormat::Encode(record, owner);
	}

	ScratchFolder fScratch { "recovery-test" };
	// Built from fScratch, so it must be declared after it. The folder itself is not made here,
	// which leaves that to Plant, a test or the store.
	const std::string fFolder = fScratch / "state/people-zem";
	// Atomic because the store's own thread reads it while the test sets it.
	std::atomic<bigtime_t> fNow { 0 };
	TestReaper fReaper { 60, "a recovery store test" };
};

// The due time is the earlier of one second after the last change and five seconds after the
// first. With changes at 0 and 4.5 seconds the quiet period would end at 5.5, so the limit of 5
// decides; with 10 and 19 it is 15, not 20.
TEST(RecoveryStoreDueTest, AQuietPeriodAfterTheLastChangeButNeverTooLate)
{
	constexpr bigtime_t kSecond = 1000000;
	const struct {
		bigtime_t first;
		bigtime_t last;
		bigtime_t due;
	} cases[] = {
		{ 0, 0, kSecond },
		{ 0, kSecond / 2, 3 * kSecond / 2 },
		{ 0, 3 * kSecond, 4 * kSecond },
		{ 0, 4 * kSecond, 5 * kSecond },
		// Typing without a pause is still kept every five seconds.
		{ 0, 9 * kSecond / 2, 5 * kSecond },
		{ 10 * kSecond, 19 * kSecond, 15 * kSecond },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(RecoveryStore::DueTime(c.first, c.last), c.due)
		    << "first " << c.first << " last " << c.last;
	}
}

TEST_F(RecoveryStoreTest, ManyChangesMakeOneWriteAfterTheQuietPeriod)
{
	auto store = MakeStore(true);
	// A removal is due at once: once it is done, the store has looked at
	// everything pending at that time, and left what was not yet due.
	Plant("person-00000000000000ff", Person("sentinel"), "gone");
	// All three changes go to one name, so each replaces the pending one, and the quiet period
	// starts again from 600000.
	for (bigtime_t at : { 0, 300000, 600000 }) {
		SetClock(store.get(), at);
		store->Put("person-0000000000000001", Person("Ada at " + std::to_string(at)));
	}
	// The last change at 600000 plus a quiet second makes 1600000; this is one microsecond short
	// of it.
	SetClock(store.get(), 1599999);
	store->Remove("person-00000000000000ff");
	ASSERT_TRUE(WaitUntil([&] { return !fs::exists(PathOf("person-00000000000000ff")); }));
	EXPECT_FALSE(fs::exists(PathOf("person-0000000000000001"))) << "written before it was due";
	// The removal that has just been done does not count as a write.
	EXPECT_EQ(store->WriteCount(), 0);

	// Exactly the due time is already enough.
	SetClock(store.get(), 1600000);
	ASSERT_TRUE(WaitUntil([&] { return fs::exists(PathOf("person-0000000000000001")); }));
	// The wait only saw the file appear. Flush lets the store finish before the count is read, and
	// the count of one shows that it did not write the same record again.
	store->Flush();
	EXPECT_EQ(store->WriteCount(), 1);
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")).fields[kFieldName], "Ada at 600000");
}

TEST_F(RecoveryStoreTest, PutLeavesEveryFileCallToTheStoresThread)
{
	auto store = MakeStore(true);
	int32 seen = -1;
	{
		// Nothing is due on a clock that stands still, so any file call
		// while this lives would be Put's own, in the window's thread.
		StorageFault watch(kCallAny, 1, EIO, -1);
		for (int i = 0; i < 20; i++)
			store->Put("person-0000000000000001", Person("Ada " + std::to_string(i)));
		// Read while the watch still lives, because it goes at the end of this block.
		seen = watch.Seen();
	}
	EXPECT_EQ(seen, 0);
	// Flushing has to come after the block, since its file calls would otherwise meet the EIO
	// fault.
	store->Flush();
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada 19"));
	// Twenty changes under one name end in a single write of the last.
	EXPECT_EQ(store->WriteCount(), 1);
}

TEST_F(RecoveryStoreTest, RealTimeWritesFollowByThemselves)
{
	auto store = MakeStore();
	store->Put("person-0000000000000001", Person("Ada"));
	// Nothing moves the clock but time itself.
	EXPECT_TRUE(WaitUntil([&] { return fs::exists(PathOf("person-0000000000000001")); }));
	// Read without a Flush, so this also needs the file to be complete as soon as it appears under
	// its name.
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada"));
}

TEST_F(RecoveryStoreTest, RemovalWinsOverAPendingWriteAndRemovesTheFile)
{
	auto store = MakeStore(true);
	store->Put("person-0000000000000001", Person("Ada"));
	store->Flush();
	ASSERT_TRUE(fs::exists(PathOf("person-0000000000000001")));
	// The file exists and a newer record is pending, so the removal has to deal with both.
	store->Put("person-0000000000000001", Person("Ada L"));
	store->Remove("person-0000000000000001");
	store->Flush();
	EXPECT_FALSE(fs::exists(PathOf("person-0000000000000001")));
	// Still the one write from the first Flush: the pending "Ada L" was dropped, not written and
	// then removed.
	EXPECT_EQ(store->WriteCount(), 1);
	// A change after the removal is kept again.
	store->Put("person-0000000000000001", Person("Ada M"));
	store->Flush();
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada M"));
}

TEST_F(RecoveryStoreTest, PendingWritesReachTheDiskWhenTheStoreGoes)
{
	auto store = MakeStore(true);
	store->Put("person-0000000000000001", Person("Ada"));
	store->Put("person-0000000000000002", Person("Grace"));
	// The clock never moved, so neither record is due. The store has to write them while it is
	// being destroyed, and be done when reset returns.
	store.reset();
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada"));
	EXPECT_EQ(Stored(PathOf("person-0000000000000002")), Person("Grace"));
}

TEST_F(RecoveryStoreTest, TheFolderAndItsFilesAreTheUsersAlone)
{
	fs::create_directories(fFolder);
	// The folder exists beforehand with wider rights, so the store must narrow them and not merely
	// create new folders correctly. The explicit chmod makes the starting mode independent of the
	// umask.
	chmod(fFolder.c_str(), 0755);
	auto store = MakeStore(true);
	store->Put("person-0000000000000001", Person("Ada"));
	store->Flush();
	struct stat st;
	ASSERT_EQ(stat(fFolder.c_str(), &st), 0);
	// The mask leaves out the file type bits that st_mode also holds.
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	ASSERT_EQ(stat(PathOf("person-0000000000000001").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RecoveryStoreTest, AFailingDiskKeepsTheLastGoodFileAndSaysSo)
{
	auto store = MakeStore(true);
	store->Put("person-0000000000000001", Person("Ada"));
	store->Flush();
	std::string printed;
	{
		// Writing fails with a full disk only while this object lives; the block ends it so that
		// the last change below can succeed.
		StorageFault full(kCallWrite, 1, ENOSPC, -1);
		testing::internal::CaptureStdout();
		store->Put("person-0000000000000001", Person("Ada L"));
		// The attempt has to happen inside both the fault and the capture, so the flush cannot
		// move below the block.
		store->Flush();
		printed = testing::internal::GetCapturedStdout();
	}
	EXPECT_NE(printed.find("could not keep the unsaved changes"), std::string::npos) << printed;
	// The old record survives only if the new one is not written over it in place.
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada"));
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(fFolder))
		names.push_back(entry.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string> { "person-0000000000000001" })
	    << "a temporary file was left behind";
	// One failed write must not stop later ones for the same name.
	store->Put("person-0000000000000001", Person("Ada M"));
	store->Flush();
	EXPECT_EQ(Stored(PathOf("person-0000000000000001")), Person("Ada M"));
}

TEST_F(RecoveryStoreTest, NewNamesAreRecordNamesAndDiffer)
{
	auto store = MakeStore(true);
	std::string first = store->NewRecordName();
	// No file was made for the first name, so the names must differ without looking at the folder.
	std::string second = store->NewRecordName();
	EXPECT_TRUE(RecoveryStore::IsRecordName(first)) << first;
	EXPECT_NE(first, second);
	// Each name breaks the pattern in one way: a letter that is no hex digit, fifteen digits,
	// capitals, a suffix, a leading dot, and another word altogether.
	for (const char* name :
	    { "person-0123456789abcdex", "person-0123456789abcde", "person-0123456789ABCDEF",
	        "person-0123456789abcdef.damaged", ".person-0123456789abcdef", "notes" })
		EXPECT_FALSE(RecoveryStore::IsRecordName(name)) << name;
}

TEST_F(RecoveryStoreTest, TheNextStartTakesOrphansAndLeavesARunningProgramsRecords)
{
	PausedChild live;
	PausedChild zombie;
	PausedChild gone;
	// The stamps are taken while all three children still run, before two of them are ended below.
	std::string liveOwner = ProcessStamp::Of(live.Pid());
	std::string zombieOwner = ProcessStamp::Of(zombie.Pid());
	std::string goneOwner = ProcessStamp::Of(gone.Pid());
	ASSERT_FALSE(liveOwner.empty());
	// This process's own number is in use, but the start time does not match, so the number alone
	// must not count as a running owner.
	std::string reusedNumber = Reused(ProcessStamp::Current());
	std::string otherBoot
	    = "00000000-0000-0000-0000-000000000000" + liveOwner.substr(liveOwner.find(' '));
	// What a killed program leaves whose parent does not reap it.
	zombie.Release();
	// A released child needs a moment to end, and until then its record would rightly be left
	// alone.
	ASSERT_TRUE(WaitUntil([&] { return IsZombie(zombie.Pid()); }));
	gone.End();

	Plant("person-000000000000000a", Person("live"), liveOwner);
	Plant("person-000000000000000b", Person("zombie"), zombieOwner);
	Plant("person-000000000000000c", Person("gone"), goneOwner);
	Plant("person-000000000000000d", Person("reused number"), reusedNumber);
	Plant("person-000000000000000e", Person("other boot"), otherBoot);
	// Oldest first, whatever the names say.
	const char* order[] = { "person-000000000000000e", "person-000000000000000d",
		"person-000000000000000c", "person-000000000000000b", "person-000000000000000a" };
	// Sets the times to 1000 for "e" up to 1004 for "a", the reverse of both the names and the
	// order of planting, so only sorting by time gives the expected list.
	for (int i = 0; i < 5; i++) {
		struct timespec times[2] = { { 1000 + i, 0 }, { 1000 + i, 0 } };
		ASSERT_EQ(utimensat(AT_FDCWD, PathOf(order[i]).c_str(), times, 0), 0);
	}
	// Kept before the store looks at the folder, to show afterwards that not a byte of the live
	// record changed.
	std::string liveBytes = ReadAll(PathOf("person-000000000000000a"));

	auto store = MakeStore(true);
	std::vector<RecoveryStore::Damaged> damaged;
	testing::internal::CaptureStdout();
	std::vector<RecoveryStore::Found> found = store->TakeOrphans(&damaged);
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(damaged.empty());
	std::vector<std::string> names;
	for (const RecoveryStore::Found& each : found) {
		names.push_back(each.record.fields[kFieldName]);
		std::string owner;
		// Taking over rewrites the owner in the file but keeps the record, so another program
		// starting now would leave these files alone.
		EXPECT_EQ(Stored(PathOf(each.name), &owner), each.record);
		EXPECT_EQ(owner, ProcessStamp::Current()) << each.name << " was not taken over";
	}
	EXPECT_EQ(
	    names, (std::vector<std::string> { "other boot", "reused number", "gone", "zombie" }));
	EXPECT_EQ(ReadAll(PathOf("person-000000000000000a")), liveBytes);
}

TEST_F(RecoveryStoreTest, DamagedFilesArePutAsideAndOthersLeftAlone)
{
	fs::create_directories(fFolder);
	// The text ends after the owner, before any record.
	std::ofstream(PathOf("person-0000000000000001")) << "People.zem recovery 1\nowner 3\nabc\n";
	std::ofstream(PathOf("person-0000000000000002")) << std::string(2 << 20, 'x');
	// Opening a FIFO for reading normally blocks until a writer comes, so the store must look at
	// the kind of file before it opens it.
	ASSERT_EQ(mkfifo(PathOf("person-0000000000000003").c_str(), 0600), 0);
	// Takes the name the fourth file would be given, which forces the numbered one, ".damaged-1".
	std::ofstream(PathOf("person-0000000000000004.damaged")) << "an earlier one";
	std::ofstream(PathOf("notes")) << "not ours to read";
	std::ofstream(PathOf("person-0000000000000004")) << "junk";

	auto store = MakeStore(true);
	std::vector<RecoveryStore::Damaged> damaged;
	testing::internal::CaptureStdout();
	std::vector<RecoveryStore::Found> found = store->TakeOrphans(&damaged);
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(found.empty());
	std::map<std::string, RecoveryStore::Damaged> byName;
	// Keyed by the original name, so the order of the reports does not matter.
	for (const RecoveryStore::Damaged& each : damaged)
		byName[fs::path(each.path).filename().string()] = each;
	// Fatal, because looking up a missing name below would quietly add an empty report.
	ASSERT_EQ(byName.size(), 4u) << printed;
	const struct {
		const char* name;
		const char* keptAs;
		const char* why;
	} cases[] = {
		{ "person-0000000000000001", "person-0000000000000001.damaged", "cut short" },
		{ "person-0000000000000002", "person-0000000000000002.damaged", "far too large" },
		{ "person-0000000000000003", "person-0000000000000003.damaged", "not a plain file" },
		{ "person-0000000000000004", "person-0000000000000004.damaged-1", "not a recovery file" },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const RecoveryStore::Damaged& report = byName[c.name];
		EXPECT_EQ(report.keptAs, PathOf(c.keptAs));
		EXPECT_NE(report.why.find(c.why), std::string::npos) << report.why;
		// symlink_status looks at the entry itself and never follows a link.
		EXPECT_FALSE(fs::exists(fs::symlink_status(PathOf(c.name)))) << "not put aside";
		EXPECT_TRUE(fs::exists(fs::symlink_status(PathOf(c.keptAs))));
		EXPECT_NE(printed.find(PathOf(c.keptAs)), std::string::npos) << printed;
	}
	EXPECT_EQ(ReadAll(PathOf("person-0000000000000004.damaged")), "an earlier one");
	EXPECT_EQ(ReadAll(PathOf("notes")), "not ours to read");
}

} // namespace
