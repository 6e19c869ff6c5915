/*
 * Runs the attribute index on real files with extended attributes in a sandboxed home folder and
 * compares its answers with the disk. A test usually builds the files, starts an index, changes
 * something and then waits until both agree, or expects the change at once after NoteChanged.
 * Settings shut out the ways of learning about a change that a test does not mean: watchLimit 0
 * leaves no watches, and a long revalidateInterval keeps timed walks away. The folder hook runs
 * inside the walk, which lets FolderGate hold it at a chosen folder while the test acts.
 */
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <storage/IndexStore.h>
#include <storage/Node.h>
#include <storage/StorageIO.h>

#include "IndexSandbox.h"

namespace {

// In microseconds, so ten seconds.
constexpr bigtime_t kWalkTimeout = 10000000;

// Starts an index and waits for the wanted state. The checks are EXPECTs because ASSERT cannot be
// used in a function that returns a value; the caller gets the index even if one of them failed.
std::unique_ptr<AttributeIndex>
Started(const AttributeIndexConfig& config, IndexState state = IndexState::kComplete)
{
	auto index = std::make_unique<AttributeIndex>(config);
	EXPECT_EQ(index->Start(), B_OK);
	EXPECT_TRUE(index->WaitForState(state, kWalkTimeout));
	return index;
}

// Runs the command from the home folder, so that it can use relative paths. HOME must be set and
// must not contain a single quote, as it is put between two of them.
std::string
Shell(const std::string& command)
{
	return "cd '" + std::string(getenv("HOME")) + "' && " + command;
}

// A home folder with a little of everything the walk must get right.
void
Populate(const IndexSandbox& sandbox)
{
	sandbox.MakeFile("people/Ann", "Friends");
	sandbox.MakeFile("people/Bob", "Work, Friends");
	sandbox.MakeFile("people/nobody");
	sandbox.MakeFile("people/old/Cid", "Family");
	sandbox.MakeFile(".hidden/Dee", "Secret");
	sandbox.MakeFile("docs/notes.txt");
	// A link to a file must not give a second entry for that file.
	ASSERT_EQ(symlink(sandbox.Path("people/Ann").c_str(), sandbox.Path("people/link").c_str()), 0);
	// Points back at the home folder; a walk that followed it would go round in circles.
	ASSERT_EQ(symlink(sandbox.Home().c_str(), sandbox.Path("docs/loop").c_str()), 0);
}

// Holds a walk as it enters one folder until the test opens the gate.
class FolderGate {
public:
	explicit FolderGate(std::string folder)
	    : fFolder(std::move(folder))
	{ }

	// The function keeps a pointer to the gate, so the gate has to outlive the index that uses it;
	// the tests declare it first.
	std::function<void(const std::string&)> Hook()
	{
		return [this](const std::string& folder) {
			if (folder != fFolder)
				return;
			std::unique_lock<std::mutex> guard(fLock);
			fReached = true;
			fChanged.notify_all();
			// Waiting gives up the lock, which lets WaitReached see the flag and Open set its own.
			// There is no timeout, so the walk stays here until Open is called. The gate never
			// closes again, so later visits pass straight through.
			fChanged.wait(guard, [&] { return fOpen; });
		};
	}
	bool WaitReached()
	{
		std::unique_lock<std::mutex> guard(fLock);
		// Gives up after ten seconds and returns false, so a walk that never gets to the folder
		// fails the test and does not hang it.
		return fChanged.wait_for(guard, std::chrono::seconds(10), [&] { return fReached; });
	}
	void Open()
	{
		{
			// Set under the lock, or the walk could check the flag, miss the change and then sleep
			// through the notification.
			std::lock_guard<std::mutex> guard(fLock);
			fOpen = true;
		}
		fChanged.notify_all();
	}

private:
	std::string fFolder;
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fReached = false;
	bool fOpen = false;
};

class AttributeIndexTest : public testing::Test {
protected:
	// Below ctest's limit, and above what the crowd test (a hundred thousand
	// files made and removed) takes on a disk other tests keep busy.
	TestReaper fReaper { 110, "an attribute index test" };
	IndexSandbox fSandbox;
};

} // namespace

TEST_F(AttributeIndexTest, FirstWalkFindsWhatIsOnDisk)
{
	Populate(fSandbox);
	auto index = Started(fSandbox.Config());
	// The file without a group, the text file and both links are missing here, while the hidden
	// folder is included.
	std::map<std::string, std::string> expected
	    = { { "people/Ann", Stored("Friends") }, { "people/Bob", Stored("Work, Friends") },
		      { "people/old/Cid", Stored("Family") }, { ".hidden/Dee", Stored("Secret") } };
	EXPECT_EQ(fSandbox.Answer(*index), expected);
	// Checks the sandbox's own reading of the disk against the written list, since other tests
	// take OnDisk as their measure.
	EXPECT_EQ(fSandbox.OnDisk(), expected);

	std::vector<std::string> values;
	EXPECT_EQ(index->Values("META:group", &values), B_OK);
	// The order of Values is not part of the check. "Work, Friends" stays one value and is not
	// split at the comma.
	std::sort(values.begin(), values.end());
	EXPECT_EQ(values,
	    (std::vector<std::string> {
	        Stored("Family"), Stored("Friends"), Stored("Secret"), Stored("Work, Friends") }));
}

TEST_F(AttributeIndexTest, ChangesWhileRunningShowInTheNextQuery)
{
	Populate(fSandbox);
	auto index = Started(fSandbox.Config());
	// Beside the home folder and not in it, so the files made here have to stay unknown until the
	// folder is moved in.
	const std::string outside = fSandbox.Home() + "/../outside";
	std::filesystem::create_directories(outside + "/incoming/sub");
	{
		FILE* file = fopen((outside + "/incoming/sub/Eve").c_str(), "w");
		ASSERT_NE(file, nullptr);
		fclose(file);
		std::string value = Stored("Moved in");
		// On disk the attribute carries the "user." prefix, which the index's own name for it
		// leaves out.
		ASSERT_EQ(lsetxattr((outside + "/incoming/sub/Eve").c_str(), "user.META:group",
		              value.data(), value.size(), 0),
		    0);
	}
	// The steps run in this order on one index and build on each other: Ann becomes Anne, moves to
	// docs and is replaced there, and a folder moved out in one step is changed outside in the
	// last. Taking one out breaks those after it.
	struct Step {
		const char* what;
		std::function<void()> action;
	} steps[] = {
		{ "a new file given a group", [&] { fSandbox.MakeFile("people/New", "Club"); } },
		{ "an existing file given a group", [&] { fSandbox.SetGroup("people/nobody", "Late"); } },
		{ "a group changed", [&] { fSandbox.SetGroup("people/Ann", "Enemies"); } },
		{ "a group removed",
		    [&] {
		        ASSERT_EQ(lremovexattr(fSandbox.Path("people/Bob").c_str(), "user.META:group"), 0);
		    } },
		{ "a file renamed", [&] { fSandbox.Rename("people/Ann", "people/Anne"); } },
		{ "a file moved across folders", [&] { fSandbox.Rename("people/Anne", "docs/Anne"); } },
		{ "a file deleted", [&] { fSandbox.Remove("people/New"); } },
		{ "a group set by another process",
		    [&] {
		        // A separate process makes this change, so the index can learn of it from the file
		        // system alone. The step needs the setfattr program.
		        ASSERT_EQ(
		            system(Shell("setfattr -n user.META:group -v Shell docs/notes.txt").c_str()),
		            0);
		    } },
		{ "a folder made with files in it",
		    [&] {
		        // The files may be there before a watch on their new folder is, so the index has
		        // to read a new folder as well as watch it.
		        fSandbox.MakeFile("fresh/a/b/Fay", "Deep");
		        fSandbox.MakeFile("fresh/Gil", "Shallow");
		    } },
		{ "a folder renamed", [&] { fSandbox.Rename("people/old", "people/older"); } },
		{ "a folder moved into another", [&] { fSandbox.Rename("fresh", "people/fresh"); } },
		{ "a folder moved out", [&] { fSandbox.Rename("people/fresh", "../gone"); } },
		{ "a folder moved in",
		    [&] {
		        // A rename reports the folder and not what is in it, so the files below it have to
		        // be found by reading the moved tree.
		        ASSERT_EQ(rename((outside + "/incoming").c_str(), fSandbox.Path("in").c_str()), 0);
		    } },
		{ "a change in the moved-in folder", [&] { fSandbox.MakeFile("in/sub/Hal", "After"); } },
		{ "a file replaced by a rename over it",
		    [&] {
		        // The target already has an entry, which must take the new file's group.
		        fSandbox.MakeFile("docs/tmp", "Replacement");
		        fSandbox.Rename("docs/tmp", "docs/Anne");
		    } },
		{ "a plain file renamed over a person",
		    [&] {
		        // The new file has no group, so the entry of the person it replaces has to go.
		        fSandbox.MakeFile("docs/blank");
		        fSandbox.Rename("docs/blank", "people/older/Cid");
		    } },
		{ "a folder tree deleted", [&] { fSandbox.Remove("in"); } },
		{ "the moved-out folder changed outside",
		    [&] { fSandbox.SetGroup("../gone/Gil", "Invisible"); } },
	};
	for (const Step& step : steps) {
		step.action();
		// Checked after each step and not once at the end, so that a failure names the change that
		// was missed.
		EXPECT_TRUE(fSandbox.Agrees(*index)) << "after " << step.what;
	}
	// The index must still rely on its watches after all these moves.
	EXPECT_TRUE(index->Watching());
	// Guards against two empty answers agreeing: the group set by the other process must still be
	// listed.
	EXPECT_EQ(fSandbox.Answer(*index).count("docs/notes.txt"), 1u);
}

TEST_F(AttributeIndexTest, NoteChangedUpdatesAtOnce)
{
	Populate(fSandbox);
	AttributeIndexConfig config = fSandbox.Config();
	// No watches and no timed walks: only NoteChanged can bring a change in.
	config.watchLimit = 0;
	// An hour in microseconds, far longer than the test runs.
	config.revalidateInterval = 3600000000;
	// Must begin before the index starts, because the warning is printed while the first walk
	// looks for watches.
	testing::internal::CaptureStdout();
	auto index = Started(config);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("inotify watches ran out"), std::string::npos) << output;
	EXPECT_FALSE(index->Watching());

	fSandbox.SetGroup("people/nobody", "Saved");
	// The query follows without any waiting, so NoteChanged has to finish its update before it
	// returns.
	index->NoteChanged(fSandbox.Path("people/nobody").c_str());
	EXPECT_EQ(fSandbox.Answer(*index)["people/nobody"], Stored("Saved"));

	fSandbox.Remove("people/Bob");
	// The file is already gone; a notice for a path that no longer exists must remove its entry.
	index->NoteChanged(fSandbox.Path("people/Bob").c_str());
	EXPECT_EQ(fSandbox.Answer(*index).count("people/Bob"), 0u);

	// The folder is spelled through a link; the index keeps the real path.
	ASSERT_EQ(symlink(fSandbox.Path("people").c_str(), fSandbox.Path("short").c_str()), 0);
	fSandbox.SetGroup("people/Ann", "Via link");
	// The index has to resolve the link in the folder part, or the same file would be listed under
	// two paths.
	index->NoteChanged(fSandbox.Path("short/Ann").c_str());
	EXPECT_EQ(fSandbox.Answer(*index)["people/Ann"], Stored("Via link"));
	EXPECT_EQ(fSandbox.Answer(*index).count("short/Ann"), 0u);

	// Outside the home folder nothing is taken in.
	std::string outside = fSandbox.Home() + "/../stray";
	FILE* file = fopen(outside.c_str(), "w");
	ASSERT_NE(file, nullptr);
	fclose(file);
	ASSERT_EQ(lsetxattr(outside.c_str(), "user.META:group", "x", 1, 0), 0);
	index->NoteChanged(outside.c_str());
	// A relative path, a null pointer and the home folder itself name no file the index could
	// hold; each has to be ignored and leave the answer as it was.
	index->NoteChanged("relative/name");
	index->NoteChanged(nullptr);
	index->NoteChanged(fSandbox.Home().c_str());
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

TEST_F(AttributeIndexTest, ANoteDuringAWalkIsNotUndoneByTheWalk)
{
	// The walk reads the files of the top folder before it enters "gate";
	// there the file changes and is noted, and the walk, holding the old
	// value, finishes afterwards.
	fSandbox.MakeFile("Ann", "Before");
	fSandbox.MakeFolder("gate");
	FolderGate gate(fSandbox.Path("gate"));
	AttributeIndexConfig config = fSandbox.Config();
	// With a single thread the order is fixed: the files of the top folder are read before the
	// walk enters "gate".
	config.threads = 1;
	config.watchLimit = 0;
	config.revalidateInterval = 3600000000;
	config.folderHook = gate.Hook();
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	// Without this wait the change could come before the walk has read the old value, and the test
	// would prove nothing.
	ASSERT_TRUE(gate.WaitReached());
	fSandbox.SetGroup("Ann", "After");
	index.NoteChanged(fSandbox.Path("Ann").c_str());
	gate.Open();
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
	// The walk read "Before" and ended after the notice, so its older value must not win.
	EXPECT_EQ(fSandbox.Answer(index)["Ann"], Stored("After"));
	index.Stop();
}

// Past the watch budget, or once the system's watches run out, the folders
// without a watch are looked at again from time to time instead.
TEST_F(AttributeIndexTest, FoldersBeyondTheWatchesAreLookedAtAgain)
{
	// Both cases end with two watches; they differ in which limit stops them and so in the
	// message. A value of -1 leaves that limit out of play.
	struct Case {
		const char* what;
		int32 watchLimit;
		int32 watchBudget;
		const char* message;
	} cases[] = {
		{ "the system's watches ran out", 2, -1, "inotify watches ran out" },
		{ "the budget is used up", -1, 2, "budget of watches" },
	};
	for (const Case& test : cases) {
		// The steps below add and delete files, so each case gets a home folder of its own.
		IndexSandbox sandbox;
		Populate(sandbox);
		AttributeIndexConfig config = sandbox.Config();
		config.watchLimit = test.watchLimit;
		config.watchBudget = test.watchBudget;
		// A tenth of a second, so that walks repeat quickly enough to wait for.
		config.revalidateInterval = 100000;
		testing::internal::CaptureStdout();
		auto index = Started(config);
		EXPECT_EQ(index->WatchCount(), 2u) << test.what;
		EXPECT_FALSE(index->Watching()) << test.what;
		sandbox.MakeFile("people/old/deeper/Ivy", "Unwatched");
		sandbox.SetGroup("docs/notes.txt", "Also unwatched");
		sandbox.Remove("people/old/Cid");
		EXPECT_TRUE(sandbox.Agrees(*index)) << test.what;
		int32 walks = index->CompletedWalks();
		// Lets two more walks end, each of which runs short of watches again; that gives a
		// repeated warning the chance to show.
		EXPECT_TRUE(index->WaitForWalks(walks + 2, kWalkTimeout)) << test.what;
		index->Stop();
		// Read after Stop, when no walk can print any more.
		std::string output = testing::internal::GetCapturedStdout();
		size_t first = output.find(test.message);
		EXPECT_NE(first, std::string::npos) << test.what << output;
		// The warning may appear once and not again with each walk.
		EXPECT_EQ(output.find(test.message, first + 1), std::string::npos) << output;
	}
}

TEST_F(AttributeIndexTest, ReadersRunWhileTheIndexChanges)
{
	for (int i = 0; i < 40; i++)
		fSandbox.MakeFile("f" + std::to_string(i % 7) + "/p" + std::to_string(i), "G");
	// Not waiting for the first walk means that the changes below can overlap with it.
	auto index = std::make_unique<AttributeIndex>(fSandbox.Config());
	ASSERT_EQ(index->Start(), B_OK);
	std::atomic<bool> done { false };
	std::vector<std::thread> readers;
	for (int r = 0; r < 4; r++) {
		readers.emplace_back([&] {
			// The answers are not compared, as they change all the time; what counts is that
			// reading beside the updates neither crashes nor locks up.
			while (!done) {
				std::vector<std::string> values;
				index->Values("META:group", &values);
				std::vector<AttributeIndexEntry> entries;
				index->Query("META:group", &entries);
				index->State();
			}
		});
	}
	// Keeps the current name of each folder, because some are renamed while files in them are
	// still to be changed.
	std::vector<std::string> folders;
	for (int k = 0; k < 7; k++)
		folders.push_back("f" + std::to_string(k));
	for (int i = 0; i < 40; i++) {
		std::string path = folders[size_t(i % 7)] + "/p" + std::to_string(i);
		fSandbox.SetGroup(path, "H" + std::to_string(i));
		index->NoteChanged(fSandbox.Path(path).c_str());
		// True for 9, 19, 29 and 39, which rename the folders 2, 5, 1 and 4. File 16 also lies in
		// folder 2 and is then reached as "moved/f2/p16".
		if (i % 10 == 9) {
			std::string& folder = folders[size_t(i % 7)];
			fSandbox.Rename(folder, "moved/" + folder);
			folder = "moved/" + folder;
		}
	}
	// An EXPECT, so that the threads below are joined even on failure; destroying a running
	// std::thread would end the program.
	EXPECT_TRUE(fSandbox.Agrees(*index));
	done = true;
	for (std::thread& reader : readers)
		reader.join();
}

TEST_F(AttributeIndexTest, QueriesBeforeAnswersAreReady)
{
	auto index = std::make_unique<AttributeIndex>(fSandbox.Config());
	std::vector<AttributeIndexEntry> entries;
	// The index has not been started. A configured attribute is merely not ready, while one
	// outside the configuration is unknown, and a null name counts as unknown too.
	EXPECT_EQ(index->Query("META:group", &entries), B_BUSY);
	EXPECT_EQ(index->Query("META:email", &entries), B_NAME_NOT_FOUND);
	std::vector<std::string> values;
	EXPECT_EQ(index->Values(nullptr, &values), B_NAME_NOT_FOUND);
	// A notice before the start has nothing to update and must do no harm.
	index->NoteChanged(fSandbox.Path("anything").c_str());
	EXPECT_EQ(index->SaveCache(), B_NO_INIT);

	AttributeIndexConfig missing = fSandbox.Config();
	missing.root = fSandbox.Path("no such folder");
	AttributeIndex broken(missing);
	// The missing folder is reported by Start itself, not later by a walk.
	EXPECT_EQ(broken.Start(), B_ENTRY_NOT_FOUND);
}

TEST_F(AttributeIndexTest, SeveralAttributesAreKeptApart)
{
	fSandbox.MakeFile("both", "G");
	// Three bytes written straight to the disk, which is why the expected value is the bare text.
	ASSERT_EQ(lsetxattr(fSandbox.Path("both").c_str(), "user.META:email", "a@b", 3, 0), 0);
	fSandbox.MakeFile("mail only");
	ASSERT_EQ(lsetxattr(fSandbox.Path("mail only").c_str(), "user.META:email", "c@d", 3, 0), 0);
	AttributeIndexConfig config = fSandbox.Config();
	config.attributes = { "META:group", "META:email" };
	auto index = Started(config);
	std::vector<AttributeIndexEntry> entries;
	ASSERT_EQ(index->Query("META:email", &entries), B_OK);
	std::sort(entries.begin(), entries.end(),
	    [](const auto& a, const auto& b) { return a.path < b.path; });
	EXPECT_EQ(entries,
	    (std::vector<AttributeIndexEntry> {
	        { fSandbox.Path("both"), "a@b" }, { fSandbox.Path("mail only"), "c@d" } }));
	// The group query must list "both" alone, as the other file carries just the e-mail attribute.
	EXPECT_EQ(fSandbox.Answer(*index), fSandbox.OnDisk());
}

TEST_F(AttributeIndexTest, HundredThousandEntriesInOneFolder)
{
	fSandbox.MakeFolder("crowd");
	std::string folder = fSandbox.Path("crowd/");
	for (int i = 0; i < 100000; i++) {
		std::string path = folder + std::to_string(i);
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		ASSERT_GE(fd, 0);
		// The files 0, 1000 and so on up to 99000 get a group, which makes 100 entries among a
		// hundred thousand files. The value is two bytes, the letter and its closing zero.
		if (i % 1000 == 0) {
			ASSERT_EQ(fsetxattr(fd, "user.META:group", "G", 2, 0), 0);
		}
		close(fd);
	}
	auto index = Started(fSandbox.Config());
	EXPECT_EQ(fSandbox.Answer(*index).size(), 100u);
	// This file had no group before, so the answer grows to 101; the wait gives the change time to
	// come in.
	fSandbox.SetGroup("crowd/99999", "Last");
	EXPECT_TRUE(WaitUntil([&] { return fSandbox.Answer(*index).size() == 101u; }));
}

TEST_F(AttributeIndexTest, StopEndsAWalkEarly)
{
	// Forty folders in each of fifty, enough that a walk is unlikely to be over before Stop is
	// called.
	for (int i = 0; i < 2000; i++)
		fSandbox.MakeFolder("f" + std::to_string(i % 50) + "/" + std::to_string(i));
	for (int round = 0; round < 3; round++) {
		AttributeIndex index(fSandbox.Config());
		ASSERT_EQ(index.Start(), B_OK);
		index.Stop();
		// A second Stop must find nothing to do and return, as must the destructor after it.
		index.Stop();
	}
}

TEST(AttributeIndexDefaultsTest, CacheFileFollowsXdgCacheHome)
{
	IndexSandbox sandbox;
	// Only an absolute path counts. A relative, empty or missing value falls back to ".cache" in
	// the home folder, so the last three rows expect the same file.
	struct Case {
		const char* xdg;
		std::string expected;
	} cases[] = {
		{ "/somewhere/cache", "/somewhere/cache/people-zem/attribute-index" },
		{ "relative/cache", sandbox.Home() + "/.cache/people-zem/attribute-index" },
		{ "", sandbox.Home() + "/.cache/people-zem/attribute-index" },
		{ nullptr, sandbox.Home() + "/.cache/people-zem/attribute-index" },
	};
	for (const Case& test : cases) {
		// setenv cannot take a null value, so the missing variable has to be removed instead.
		if (test.xdg != nullptr)
			setenv("XDG_CACHE_HOME", test.xdg, 1);
		else
			unsetenv("XDG_CACHE_HOME");
		EXPECT_EQ(AttributeIndex::DefaultCacheFile(), test.expected)
		    << (test.xdg != nullptr ? test.xdg : "(unset)");
	}
	AttributeIndexConfig config = AttributeIndex::DefaultConfig();
	EXPECT_EQ(config.root, sandbox.Home());
	EXPECT_EQ(config.attributes, (std::vector<std::string> { "META:group" }));
}

// A group the filesystem had no room for lives in the file's sidecar; the
// index must see it there, and never list the sidecar itself.
TEST_F(AttributeIndexTest, GroupsKeptInTheSidecarAreFound)
{
	fSandbox.MakeFile("people/Ann", "Friends");
	fSandbox.MakeFile("people/Eve");
	{
		BNode node(fSandbox.Path("people/Eve").c_str());
		ASSERT_EQ(node.InitCheck(), B_OK);
		std::string value = Stored("Overflow");
		// The first attempt to set the attribute is refused with E2BIG, which makes the node store
		// it in the sidecar. WriteAttr must still report the full size. The fault lasts until the
		// end of this block and does not touch the index.
		StorageFault refused(kCallSetXattr, 1, E2BIG);
		ASSERT_EQ(node.WriteAttr("META:group", B_STRING_TYPE, 0, value.data(), value.size()),
		    ssize_t(value.size()));
	}
	auto index = Started(fSandbox.Config());
	std::map<std::string, std::string> expected
	    = { { "people/Ann", Stored("Friends") }, { "people/Eve", Stored("Overflow") } };
	EXPECT_EQ(fSandbox.Answer(*index), expected);
}

// With no file descriptor left, folders cannot be opened: such a walk must
// neither make the index complete nor be cached, and is tried again. The
// opens are refused through the storage seam, as a process out of
// descriptors would refuse them; really running out would take descriptors
// from the sanitizers and the test's own output too.
TEST_F(AttributeIndexTest, AWalkShortOfFileDescriptorsIsNeitherCompleteNorCached)
{
	fSandbox.MakeFile("a/Ann", "Friends");
	fSandbox.MakeFile("b/Bob", "Work");
	AttributeIndexConfig config = fSandbox.Config();
	// Limits the hook to the first visit of the home folder, so that it does not bring the fault
	// back during the repeated walk.
	std::atomic<bool> once { false };
	// The hook sets the fault on a walking thread and the test removes it on its own, so the
	// pointer needs a lock.
	std::mutex lock;
	std::unique_ptr<StorageFault> outOfDescriptors;
	config.folderHook = [&](const std::string& folder) {
		if (folder != fSandbox.Home() || once.exchange(true))
			return;
		// No open succeeds from here on: the subfolders cannot be opened.
		std::lock_guard<std::mutex> guard(lock);
		// The fault begins once the home folder is entered, so the walk starts normally and fails
		// at the folders below.
		outOfDescriptors = std::make_unique<StorageFault>(kCallOpen, 1, EMFILE, -1);
	};
	testing::internal::CaptureStdout();
	{
		// The block ends the index before the output is collected and the cache file is read, so
		// nothing is still being written then.
		AttributeIndex index(config);
		ASSERT_EQ(index.Start(), B_OK);
		// Also stops on a completed index, so a wrong result shows in the next check at once and
		// not as a timeout.
		EXPECT_TRUE(WaitUntil(
		    [&] { return index.IncompleteWalks() > 0 || index.State() == IndexState::kComplete; }));
		EXPECT_EQ(index.State(), IndexState::kStarting);
		// An incomplete list in the cache would be taken for the full answer at a later start.
		EXPECT_FALSE(std::filesystem::exists(fSandbox.CacheFile()));
		{
			std::lock_guard<std::mutex> guard(lock);
			outOfDescriptors.reset();
		}
		// The next try reads everything.
		EXPECT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
		EXPECT_EQ(fSandbox.Answer(index), fSandbox.OnDisk());
	}
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("could not read every folder (Too many open files)"), std::string::npos)
	    << output;
	IndexSnapshot cached;
	ASSERT_EQ(IndexStore::Load(fSandbox.CacheFile(), &cached), B_OK);
	EXPECT_EQ(cached.files.size(), 2u);
}

// Before any cache exists, a reader gets what the first walk has found so
// far (marked busy), and the rest once it ends.
TEST_F(AttributeIndexTest, WhatTheFirstWalkFoundIsShownBeforeItEnds)
{
	fSandbox.MakeFile("a/Ann", "Friends");
	fSandbox.MakeFile("gate/z/Zed", "Late");
	FolderGate gate(fSandbox.Path("gate/z"));
	AttributeIndexConfig config = fSandbox.Config();
	// One thread takes the folders in a fixed order, so "a" has been read by the time the walk
	// stands at the gate.
	config.threads = 1;
	config.folderHook = gate.Hook();
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(gate.WaitReached());
	AttributeIndex::NameList names;
	// B_BUSY marks the list as unfinished but still fills it, so a reader must not treat this
	// result as a failure.
	EXPECT_EQ(index.Names("META:group", &names), B_BUSY);
	EXPECT_EQ(*names, (std::vector<std::string> { Stored("Friends") }));
	// Taken while the walk is held. The name "Late" arrives afterwards, so the number has to grow,
	// which tells a reader to fetch the names again.
	uint64 generation = index.NamesGeneration();
	gate.Open();
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
	EXPECT_EQ(index.Names("META:group", &names), B_OK);
	// Compared without sorting, unlike Values in the first test, so the order of the names matters
	// here.
	EXPECT_EQ(*names, (std::vector<std::string> { Stored("Friends"), Stored("Late") }));
	EXPECT_GT(index.NamesGeneration(), generation);
	index.Stop();
}

// Caches churn and hold no contacts, and a contact in the trash is in
// nobody's group: neither is walked, watched or taken in from a notice.
TEST_F(AttributeIndexTest, TheCacheFolderAndTheTrashAreLeftOut)
{
	// Both variables have to be set before DefaultConfig is called, which works out the folders to
	// leave out from them.
	setenv("XDG_CACHE_HOME", fSandbox.Path(".cache").c_str(), 1);
	setenv("XDG_DATA_HOME", fSandbox.Path(".local/share").c_str(), 1);
	fSandbox.MakeFile(".cache/thumbnails/Ann", "Cached");
	fSandbox.MakeFile(".local/share/Trash/files/Bob", "Trashed");
	fSandbox.MakeFile(".Trash-" + std::to_string(getuid()) + "/files/Cid", "Trashed");
	// Sits in the same data folder as the trash, so leaving out the whole of ".local/share" would
	// lose it.
	fSandbox.MakeFile(".local/share/notes/Dee", "Kept");
	fSandbox.MakeFile("people/Eve", "Kept");
	AttributeIndexConfig config = AttributeIndex::DefaultConfig();
	// The configuration is built by now; the folders it leaves out must not change with the
	// variable.
	unsetenv("XDG_DATA_HOME");
	auto index = Started(config);
	const std::map<std::string, std::string> kept
	    = { { ".local/share/notes/Dee", Stored("Kept") }, { "people/Eve", Stored("Kept") } };
	EXPECT_EQ(fSandbox.Answer(*index), kept);
	// Home, .local, .local/share, .local/share/notes and people.
	EXPECT_EQ(index->WatchCount(), 5u);

	fSandbox.MakeFile(".cache/thumbnails/Fay", "Cached");
	// A direct notice must not get round the exclusion either.
	index->NoteChanged(fSandbox.Path(".cache/thumbnails/Fay").c_str());
	fSandbox.MakeFile(".local/share/Trash/files/Gil", "Trashed");
	// Made last, and it is the one change that belongs in the answer; once it shows up, the index
	// has had its chance to take in the others wrongly.
	fSandbox.MakeFile("people/Hal", "New");
	std::map<std::string, std::string> expected = kept;
	expected["people/Hal"] = Stored("New");
	EXPECT_TRUE(WaitUntil([&] { return fSandbox.Answer(*index) == expected; }));
	// Repeats the comparison so that a failure prints both lists and not merely that the wait ran
	// out.
	EXPECT_EQ(fSandbox.Answer(*index), expected);
}
