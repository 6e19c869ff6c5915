#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <storage/IndexBaseline.h>
#include <storage/IndexStore.h>

#include "IndexSandbox.h"

namespace {

constexpr bigtime_t kWalkTimeout = 10000000;

std::string
ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void
WriteBytes(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
}

int64
WallClockNow()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The change time of a folder, in ns.
int64
FolderChanged(const std::string& path)
{
	struct statx info;
	EXPECT_EQ(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_CTIME, &info), 0);
	return int64(info.stx_ctime.tv_sec) * 1000000000 + info.stx_ctime.tv_nsec;
}

// The clock file systems stamp changes with.
int64
CoarseClockNow()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME_COARSE, &now);
	return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class IndexCacheTest : public testing::Test {
protected:
	void SetUp() override
	{
		fSandbox.MakeFile("people/Ann", "Friends");
		fSandbox.MakeFile("people/Bob", "Work");
		fSandbox.MakeFile("people/Cid", "Family");
		fSandbox.MakeFile("people/Dee", "Club");
		fSandbox.MakeFile("people/Eve", "Same");
		fSandbox.MakeFile("people/nobody");
	}

	// Runs an index to the end of its first walk and stops it, which leaves
	// its cache file behind.
	void WriteCache()
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		index.Stop();
		IndexSnapshot snapshot;
		ASSERT_EQ(IndexStore::Load(fSandbox.CacheFile(), &snapshot), B_OK);
		ASSERT_EQ(snapshot.files.size(), 5u);
	}

	// An index that only loads and checks the cache, with no walk to mend
	// what the check gets wrong.
	std::unique_ptr<AttributeIndex> CacheOnly()
	{
		AttributeIndexConfig config = fSandbox.Config();
		config.walkAtStart = false;
		auto index = std::make_unique<AttributeIndex>(config);
		EXPECT_EQ(index->Start(), B_OK);
		return index;
	}

	// The snapshot as the last index left it, for a test to doctor.
	IndexSnapshot Written()
	{
		IndexSnapshot snapshot;
		EXPECT_EQ(IndexStore::Load(fSandbox.CacheFile(), &snapshot), B_OK);
		return snapshot;
	}

	TestReaper fReaper { 60, "an index cache test" };
	IndexSandbox fSandbox;
};

} // namespace

// A query reads the cache without a walk, so it may trust it only while no
// folder the cache knew changed: a file made, moved in or removed while no
// program ran moves its folder's time, not any cached file's.
TEST_F(IndexCacheTest, AQueryAnswersFromTheCacheOnlyWhileNoFolderChanged)
{
	const struct {
		const char* name;
		std::function<void()> change;
	} cases[] = {
		{ "a file made", [&] { fSandbox.MakeFile("people/Fay", "New"); } },
		{ "a file moved in",
		    [&] {
		        fSandbox.MakeFile("Gus", "Moved");
		        fSandbox.Rename("Gus", "people/Gus");
		    } },
		{ "a file removed", [&] { fSandbox.Remove("people/Ann"); } },
		{ "a folder made", [&] { fSandbox.MakeFile("people/more/Hal", "Deeper"); } },
		// As cp -a and rsync -a leave a folder they copied into.
		{ "a file copied in, the folder's times set back",
		    [&] {
		        fSandbox.MakeFile("people/Ivy", "Copied");
		        struct timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
		        ASSERT_EQ(utimensat(AT_FDCWD, fSandbox.Path("people").c_str(), times, 0), 0);
		    } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(fSandbox.CacheFile());
		{
			AttributeIndex index(fSandbox.Config());
			ASSERT_EQ(index.Start(), B_OK);
			ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
			index.Stop();
		}
		// The cache's time put just past every folder's last change, so
		// that only change times tell what changed.
		int64 latest = FolderChanged(fSandbox.Home());
		for (const auto& entry : std::filesystem::recursive_directory_iterator(fSandbox.Home())) {
			if (entry.is_directory() && !entry.is_symlink())
				latest = std::max(latest, FolderChanged(entry.path()));
		}
		IndexSnapshot snapshot = Written();
		snapshot.takenAt = latest + IndexBaseline::kChangeClockSlack + 1;
		ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);
		std::vector<IndexedFile> files;
		{
			AttributeIndex index(fSandbox.Config());
			ASSERT_EQ(index.ReadCheckedCache(&files), B_OK);
			EXPECT_FALSE(files.empty());
		}
		// The change is stamped later than anything before it only once
		// the file system's coarse clock has moved past the latest.
		ASSERT_TRUE(WaitUntil([&] { return CoarseClockNow() > latest; }));
		c.change();
		AttributeIndex index(fSandbox.Config());
		EXPECT_EQ(index.ReadCheckedCache(&files), AttributeIndex::B_OUTDATED_CACHE);
		EXPECT_TRUE(files.empty());
	}
}

TEST_F(IndexCacheTest, NextStartAnswersFromTheCache)
{
	WriteCache();
	auto index = CacheOnly();
	ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
	std::vector<AttributeIndexEntry> entries;
	EXPECT_EQ(index->Query("META:group", &entries), B_OK);
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

TEST_F(IndexCacheTest, ChangesMadeWhileStoppedAreCorrected)
{
	WriteCache();
	// Past the slack the check allows around the snapshot's time, so only
	// the change times tell what changed.
	IndexSnapshot snapshot = Written();
	snapshot.takenAt += 10000000000;
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);

	fSandbox.SetGroup("people/Ann", "Changed");
	ASSERT_EQ(lremovexattr(fSandbox.Path("people/Bob").c_str(), "user.META:group"), 0);
	fSandbox.Remove("people/Cid");
	// Same path, another file without a group.
	fSandbox.Remove("people/Dee");
	fSandbox.MakeFile("people/Dee");
	fSandbox.Remove("people/nobody");
	ASSERT_EQ(mkdir(fSandbox.Path("people/nobody").c_str(), 0700), 0);

	auto index = CacheOnly();
	ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
	EXPECT_EQ(fSandbox.Answer(*index),
	    (std::map<std::string, std::string> {
	        { "people/Ann", Stored("Changed") }, { "people/Eve", Stored("Same") } }));
}

TEST_F(IndexCacheTest, FilesChangedNearTheSnapshotAreReadAgain)
{
	WriteCache();
	// A value the disk does not hold, under the file's true change time:
	// only the nearness of the snapshot's time can expose it.
	IndexSnapshot snapshot = Written();
	for (IndexedFile& file : snapshot.files)
		file.second.values[0] = Stored("Forged");
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);
	auto index = CacheOnly();
	ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

TEST_F(IndexCacheTest, EntriesThatCannotBeOursAreDropped)
{
	WriteCache();
	IndexSnapshot snapshot = Written();
	IndexRecord stray = snapshot.files[0].second;
	snapshot.files.emplace_back("/etc/passwd", stray);
	snapshot.files.emplace_back(fSandbox.Home(), stray);
	snapshot.files.emplace_back(fSandbox.Home() + "-twin/x", stray);
	// A real Person file outside the home folder, named through ".." or a
	// link to its folder: the name starts with the home folder's, the file
	// does not lie in it.
	const std::string elsewhere = fSandbox.Home() + "/../elsewhere";
	std::filesystem::create_directories(elsewhere);
	ASSERT_EQ(close(open((elsewhere + "/file").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
	std::string value = Stored("Outside");
	ASSERT_EQ(
	    lsetxattr((elsewhere + "/file").c_str(), "user.META:group", value.data(), value.size(), 0),
	    0);
	ASSERT_EQ(symlink(elsewhere.c_str(), fSandbox.Path("link").c_str()), 0);
	for (const std::string& path : { fSandbox.Home() + "/../elsewhere/file",
	         fSandbox.Home() + "/people/../../elsewhere/file", fSandbox.Path("link/file"),
	         fSandbox.Home() + "//people/Ann", fSandbox.Home() + "/./people/Ann" }) {
		IndexRecord outside = stray;
		outside.values[0] = value;
		snapshot.files.emplace_back(path, outside);
	}
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);
	auto index = CacheOnly();
	ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

TEST_F(IndexCacheTest, DamagedOrForeignCachesAreRebuilt)
{
	WriteCache();
	const std::string good = ReadBytes(fSandbox.CacheFile());
	auto damaged = [&](size_t offset) {
		std::string bytes = good;
		bytes[offset] = char(bytes[offset] ^ 0x20);
		return bytes;
	};
	auto foreign = [&](auto change) {
		IndexSnapshot snapshot;
		EXPECT_EQ(IndexStore::Decode(good.data(), good.size(), &snapshot), B_OK);
		change(snapshot);
		std::string bytes;
		EXPECT_EQ(IndexStore::Encode(snapshot, &bytes), B_OK);
		return bytes;
	};
	std::string otherVersion = good;
	otherVersion[8] = char(IndexStore::kVersion + 1);
	struct Case {
		const char* what;
		std::string bytes;
		const char* reason;
	} cases[] = {
		{ "empty", "", "" },
		{ "truncated to the header", good.substr(0, IndexStore::kHeaderSize), "" },
		{ "truncated by one byte", good.substr(0, good.size() - 1), "" },
		{ "a flipped byte in the payload", damaged(good.size() / 2), "" },
		{ "a flipped byte in the header", damaged(13), "" },
		{ "another version", otherVersion, "" },
		{ "text", "not an index at all\n", "" },
		{ "another folder", foreign([](IndexSnapshot& s) { s.root += "-other"; }),
		    "another folder" },
		{ "a recreated folder", foreign([](IndexSnapshot& s) { s.rootNode++; }), "another folder" },
		{ "other attributes", foreign([](IndexSnapshot& s) { s.attributes = { "META:email" }; }),
		    "other attributes" },
	};
	for (const Case& test : cases) {
		WriteBytes(fSandbox.CacheFile(), test.bytes);
		testing::internal::CaptureStdout();
		{
			AttributeIndex index(fSandbox.Config());
			ASSERT_EQ(index.Start(), B_OK);
			ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout)) << test.what;
			EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk()) << test.what;
		}
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_NE(output.find("ignoring the cache"), std::string::npos) << test.what << output;
		EXPECT_NE(output.find(test.reason), std::string::npos) << test.what << output;
		IndexSnapshot rebuilt;
		EXPECT_EQ(IndexStore::Load(fSandbox.CacheFile(), &rebuilt), B_OK) << test.what;
		EXPECT_EQ(rebuilt.files.size(), 5u) << test.what;
	}
}

TEST_F(IndexCacheTest, AnUnwritableCacheIsReportedAndChangesNothing)
{
	// The cache's folder is a file, so no cache can be written.
	AttributeIndexConfig config = fSandbox.Config();
	config.cacheFile = fSandbox.Path("people/Ann/attribute-index");
	testing::internal::CaptureStdout();
	{
		AttributeIndex index(config);
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
}

TEST_F(IndexCacheTest, ChangesAreSavedSoonAfterTheyHappen)
{
	AttributeIndexConfig config = fSandbox.Config();
	config.saveDelay = 50000;
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
	fSandbox.MakeFile("people/Fay", "Late");
	EXPECT_TRUE(WaitUntil([&] {
		IndexSnapshot snapshot;
		return IndexStore::Load(fSandbox.CacheFile(), &snapshot) == B_OK
		    && snapshot.files.size() == 6u;
	}));
}

TEST_F(IndexCacheTest, AMissingCacheFolderIsMadeQuietly)
{
	std::filesystem::path folder = std::filesystem::path(fSandbox.CacheFile()).parent_path();
	AttributeIndexConfig config = fSandbox.Config();
	config.cacheFile = (folder / "deeper/still/attribute-index").string();
	testing::internal::CaptureStdout();
	{
		AttributeIndex index(config);
		ASSERT_EQ(index.Start(), B_OK);
		// The save after the first walk is done once its file is there.
		ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(config.cacheFile); }));
		std::filesystem::remove_all(folder.parent_path());
		EXPECT_EQ(index.SaveCache(), B_OK);
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	IndexSnapshot snapshot;
	EXPECT_EQ(IndexStore::Load(config.cacheFile, &snapshot), B_OK);
	EXPECT_EQ(snapshot.files.size(), 5u);
}

TEST_F(IndexCacheTest, NoCacheIsWrittenForAHomeThatIsGone)
{
	// As when a test's home is removed before the process ends: making the
	// cache folder again would only leave litter behind.
	std::filesystem::path cacheRoot
	    = std::filesystem::path(fSandbox.CacheFile()).parent_path().parent_path();
	testing::internal::CaptureStdout();
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(fSandbox.CacheFile()); }));
		std::filesystem::remove_all(fSandbox.Home());
		std::filesystem::remove_all(cacheRoot);
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_FALSE(std::filesystem::exists(cacheRoot));
}

// The second start only checks: a file whose change time has not moved is
// taken from the cache, and only a changed file's attributes are read again.
TEST_F(IndexCacheTest, AValidCacheIsCheckedNotReadAgain)
{
	for (int i = 0; i < 120; i++)
		fSandbox.MakeFile("plain/f" + std::to_string(i % 12) + "/" + std::to_string(i));
	// Moved into the home folder while no index runs: its file keeps the
	// change time it had outside.
	const std::string outside = fSandbox.Home() + "/../outside";
	std::filesystem::create_directories(outside + "/in");
	ASSERT_EQ(close(open((outside + "/in/Fay").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
	std::string value = Stored("Moved in");
	ASSERT_EQ(
	    lsetxattr((outside + "/in/Fay").c_str(), "user.META:group", value.data(), value.size(), 0),
	    0);
	WriteCache();
	// Past the slack around the snapshot's time, so only change times tell.
	auto shifted = [&](const std::function<void(IndexSnapshot&)>& change) {
		IndexSnapshot snapshot = Written();
		snapshot.takenAt = WallClockNow() + 10000000000;
		change(snapshot);
		ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);
	};
	shifted([](IndexSnapshot&) {});
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_EQ(index.AttributeReads(), 0);
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
	// One record that no longer matches the disk's change time.
	shifted([&](IndexSnapshot& snapshot) {
		for (IndexedFile& file : snapshot.files) {
			if (file.first == fSandbox.Path("people/Ann")) {
				file.second.changed = 1;
				file.second.values[0] = Stored("Stale");
			}
		}
	});
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_GT(index.AttributeReads(), 0);
		EXPECT_LE(index.AttributeReads(), 2);
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
	// Moved in after the cache was written, as in use: a cache time beyond
	// the move would claim the folder unchanged since.
	shifted([](IndexSnapshot& snapshot) { snapshot.takenAt = WallClockNow(); });
	fSandbox.Rename("../outside/in", "plain/in");
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_EQ(fSandbox.Answer(index)["plain/in/Fay"], Stored("Moved in"));
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
}

// A start with a cache lists only the folders changed since the cache's
// time, so everything made, removed, renamed or changed in them, and every
// change to a file the cache lists, shows without anyone asking. A file the
// cache does not list that gains an attribute in a folder that did not
// change is found by the walk a first question starts; a start that nobody
// asked leaves the next one to find it.
TEST_F(IndexCacheTest, ChangesWhileStoppedShowAtStartOrOnceAsked)
{
	fSandbox.MakeFile("quiet/plain");
	fSandbox.MakeFile("quiet/Zed", "Quiet");
	const std::string outside = fSandbox.Home() + "/../outside";
	std::filesystem::create_directories(outside + "/in");
	ASSERT_EQ(close(open((outside + "/in/Gus").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
	std::string value = Stored("Moved in");
	ASSERT_EQ(
	    lsetxattr((outside + "/in/Gus").c_str(), "user.META:group", value.data(), value.size(), 0),
	    0);
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
	}
	const int64 othersSince = Written().othersSince;

	fSandbox.MakeFile("people/Fay", "New");
	fSandbox.SetGroup("people/Ann", "Changed");
	fSandbox.Remove("people/Bob");
	fSandbox.Rename("../outside/in", "people/in");
	fSandbox.SetGroup("quiet/plain", "Gained");
	// The cache's time is put just past the quiet folder's last change and
	// within the clock's slack of the people folder's, so that only change
	// times tell which folder changed. The change-time clock is coarse: the
	// people folder is touched until its time has moved past the other's.
	const int64 quiet = FolderChanged(fSandbox.Path("quiet"));
	ASSERT_TRUE(WaitUntil([&] {
		fSandbox.MakeFile("people/marker");
		fSandbox.Remove("people/marker");
		return FolderChanged(fSandbox.Path("people")) > quiet;
	}));
	IndexSnapshot snapshot = Written();
	snapshot.takenAt = FolderChanged(fSandbox.Path("people")) + IndexBaseline::kChangeClockSlack;
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);

	std::map<std::string, std::string> expected = fSandbox.OnDisk();
	{
		// Nobody asks this one; what it found is in the cache it leaves.
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		index.Stop();
	}
	IndexSnapshot left = Written();
	std::map<std::string, std::string> cached;
	for (const IndexedFile& file : left.files)
		cached[file.first.substr(fSandbox.Home().size() + 1)] = file.second.values[0].value_or("");
	std::map<std::string, std::string> atStart = expected;
	atStart.erase("quiet/plain");
	EXPECT_EQ(cached, atStart);
	EXPECT_EQ(left.othersSince, othersSince);

	// Every folder unchanged since, as far as the next start can tell: only
	// the walk that asking starts finds the gained attribute.
	left.takenAt = WallClockNow() + 10000000000;
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), left), B_OK);
	AttributeIndex index(fSandbox.Config());
	ASSERT_EQ(index.Start(), B_OK);
	EXPECT_TRUE(fSandbox.Agrees(index));
	EXPECT_EQ(fSandbox.Answer(index)["quiet/plain"], Stored("Gained"));
}

// A reader that made its own things from the cache file may keep them only
// while the index serves that file's files exactly.
TEST_F(IndexCacheTest, ServingTheCacheAsWrittenIsToldUntilSomethingChanges)
{
	WriteCache();
	IndexSnapshot snapshot = Written();
	snapshot.takenAt = WallClockNow() + 10000000000;
	ASSERT_EQ(IndexStore::Save(fSandbox.CacheFile(), snapshot), B_OK);
	{
		auto index = CacheOnly();
		ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
		EXPECT_TRUE(index->ServesCache(snapshot.takenAt));
		EXPECT_FALSE(index->ServesCache(snapshot.takenAt - 1));
		fSandbox.SetGroup("people/Ann", "Changed");
		index->NoteChanged(fSandbox.Path("people/Ann").c_str());
		EXPECT_FALSE(index->ServesCache(snapshot.takenAt));
	}
	// Changed while no index ran: the check reads it again.
	fSandbox.SetGroup("people/Bob", "Changed too");
	auto index = CacheOnly();
	ASSERT_TRUE(index->WaitForState(IndexState::kCached, kWalkTimeout));
	EXPECT_FALSE(index->ServesCache(snapshot.takenAt));
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

// A FIFO has no writer: opening it to read would block the index's thread,
// and the program would hang when it quits and waits for that thread.
TEST_F(IndexCacheTest, AFifoInThePlaceOfTheCacheIsPassedOver)
{
	std::filesystem::create_directories(std::filesystem::path(fSandbox.CacheFile()).parent_path());
	ASSERT_EQ(mkfifo(fSandbox.CacheFile().c_str(), 0600), 0);
	testing::internal::CaptureStdout();
	{
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		EXPECT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("ignoring the cache"), std::string::npos) << output;
	IndexSnapshot rebuilt;
	EXPECT_EQ(IndexStore::Load(fSandbox.CacheFile(), &rebuilt), B_OK);
	EXPECT_EQ(rebuilt.files.size(), 5u);
}
