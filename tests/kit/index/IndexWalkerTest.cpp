/*
 * Builds small folder trees on disk and checks which files a multi-threaded walk reports, and with
 * which attribute value. A walk first identifies the mount of its top folder and then fills a
 * result that has a status of its own beside the return value. The tests vary the thread count,
 * watch the folder hook, cancel a walk, and start one on paths that are not folders. Reading a
 * single file is checked against the same kinds of entries.
 */
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <storage/IndexWalker.h>

#include "IndexSandbox.h"

namespace {

// Walks the sandbox and returns the value of the one requested attribute, keyed by the path
// relative to the home folder. The extra 1 in the substr skips the slash after the home path. A
// file reported without a value would show up as "?" and fail the comparison.
std::map<std::string, std::string>
Walked(const IndexSandbox& sandbox, int32 threads)
{
	IndexWalker walker({ "META:group" }, threads);
	MountIdentity mount;
	EXPECT_EQ(IndexWalker::IdentifyMount(sandbox.Home(), &mount), B_OK);
	WalkResult result;
	EXPECT_EQ(walker.Walk(sandbox.Home(), mount, nullptr, &result), B_OK);
	EXPECT_EQ(result.status, B_OK);
	std::map<std::string, std::string> found;
	for (const IndexedFile& file : result.files) {
		EXPECT_EQ(found.count(file.first), 0u) << "twice: " << file.first;
		found[file.first.substr(sandbox.Home().size() + 1)] = file.second.values[0].value_or("?");
	}
	return found;
}

} // namespace

TEST(IndexWalkerTest, FindsRegularFilesWithTheAttributeOnly)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	sandbox.MakeFile("top", "Friends");
	sandbox.MakeFile("plain");
	sandbox.MakeFile("a/b/c/deep", "Work");
	sandbox.MakeFile(".hidden/person", "Secret");
	// An empty value still counts as having the attribute, so this file is expected in the result,
	// unlike "plain".
	sandbox.MakeFile("empty", "");
	sandbox.MakeFile("no nul");
	// Raw bytes that did not go through Stored must come back just as they were written.
	sandbox.SetRaw("no nul", "raw");
	sandbox.MakeFolder("folder with group");
	sandbox.SetRaw("folder with group", Stored("not a file"));
	ASSERT_EQ(symlink(sandbox.Path("top").c_str(), sandbox.Path("link to top").c_str()), 0);
	// Links back up the tree: a walk that followed them would meet the same folders again and
	// again.
	ASSERT_EQ(symlink(sandbox.Home().c_str(), sandbox.Path("a/loop").c_str()), 0);
	ASSERT_EQ(symlink("a", sandbox.Path("a/b/up").c_str()), 0);
	// A blocking open of a FIFO for reading waits for a writer, so a walker that opened it that
	// way would hang here.
	ASSERT_EQ(mkfifo(sandbox.Path("fifo").c_str(), 0600), 0);

	std::map<std::string, std::string> expected = { { "top", Stored("Friends") },
		{ "a/b/c/deep", Stored("Work") }, { ".hidden/person", Stored("Secret") },
		{ "empty", Stored("") }, { "no nul", "raw" } };
	for (int32 threads : { 1, 8 })
		EXPECT_EQ(Walked(sandbox, threads), expected) << threads << " threads";
}

TEST(IndexWalkerTest, ManyFoldersOnManyThreadsMatchOneThread)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	// 17 and 5 share no factor, so the files spread over 85 different inner folders, and file 85
	// lands in f0/g0 again beside file 0. Just the "p" files carry the attribute, which gives the
	// 300 expected below.
	for (int i = 0; i < 300; i++) {
		std::string folder = "f" + std::to_string(i % 17) + "/g" + std::to_string(i % 5) + "/";
		sandbox.MakeFile(folder + "p" + std::to_string(i), "G" + std::to_string(i % 3));
		sandbox.MakeFile(folder + "x" + std::to_string(i));
	}
	std::map<std::string, std::string> one = Walked(sandbox, 1);
	EXPECT_EQ(one.size(), 300u);
	EXPECT_EQ(Walked(sandbox, 8), one);
	EXPECT_EQ(one, sandbox.OnDisk());
}

TEST(IndexWalkerTest, TheFolderHookSeesEveryFolderBeforeItsFiles)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	sandbox.MakeFile("a/b/file", "G");
	sandbox.MakeFolder("c");
	IndexWalker walker({ "META:group" }, 3);
	std::mutex lock;
	std::vector<std::string> folders;
	walker.SetFolderHook([&](const std::string& folder, uint64) {
		// Keeps the vector whole if two of the three walker threads call the hook at the same
		// time.
		std::lock_guard<std::mutex> guard(lock);
		folders.push_back(folder.substr(sandbox.Home().size()));
	});
	MountIdentity mount;
	ASSERT_EQ(IndexWalker::IdentifyMount(sandbox.Home(), &mount), B_OK);
	WalkResult result;
	ASSERT_EQ(walker.Walk(sandbox.Home(), mount, nullptr, &result), B_OK);
	std::sort(folders.begin(), folders.end());
	// The empty string is the home folder itself, with its own path cut off. Sorting removes the
	// order of the calls, which may differ from run to run.
	EXPECT_EQ(folders, (std::vector<std::string> { "", "/a", "/a/b", "/c" }));
}

TEST(IndexWalkerTest, ACancelledWalkEndsEarly)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	for (int i = 0; i < 50; i++)
		sandbox.MakeFile("f" + std::to_string(i) + "/p", "G");
	// Set before the walk starts, so the outcome does not depend on how far the threads get.
	std::atomic<bool> cancel { true };
	IndexWalker walker({ "META:group" }, 4);
	walker.SetCancelFlag(&cancel);
	MountIdentity mount;
	ASSERT_EQ(IndexWalker::IdentifyMount(sandbox.Home(), &mount), B_OK);
	WalkResult result;
	// Cancelling is not an error of the call: Walk returns B_OK and the cut shows in
	// result.status, so a caller has to check both.
	EXPECT_EQ(walker.Walk(sandbox.Home(), mount, nullptr, &result), B_OK);
	EXPECT_TRUE(result.files.empty());
	// A walk cut short is never taken for a whole one.
	EXPECT_NE(result.status, B_OK);
}

TEST(IndexWalkerTest, WalkOfSomethingElseThanAFolderFails)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	sandbox.MakeFile("file");
	IndexWalker walker({ "META:group" }, 1);
	MountIdentity mount;
	WalkResult result;
	EXPECT_EQ(walker.Walk(sandbox.Path("file"), mount, nullptr, &result), B_NOT_A_DIRECTORY);
	EXPECT_EQ(walker.Walk(sandbox.Path("missing"), mount, nullptr, &result), B_ENTRY_NOT_FOUND);
}

TEST(IndexWalkerTest, ReadFileTellsWhatThePathIs)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "a walker test");
	std::string big(3000, 'x');
	sandbox.MakeFile("big");
	sandbox.SetRaw("big", big);
	sandbox.MakeFile("plain");
	sandbox.MakeFolder("folder");
	ASSERT_EQ(symlink(sandbox.Path("big").c_str(), sandbox.Path("link").c_str()), 0);
	IndexWalker walker({ "META:group" }, 1);
	// A missing path, a file without the attribute and a link all give B_ENTRY_NOT_FOUND. The link
	// does so although its target has the attribute, so links are not followed here either.
	struct Case {
		const char* path;
		status_t status;
	} cases[] = {
		{ "big", B_OK },
		{ "plain", B_ENTRY_NOT_FOUND },
		{ "folder", B_IS_A_DIRECTORY },
		{ "link", B_ENTRY_NOT_FOUND },
		{ "missing", B_ENTRY_NOT_FOUND },
	};
	for (const Case& test : cases) {
		IndexRecord record;
		EXPECT_EQ(walker.ReadFile(sandbox.Path(test.path), &record), test.status) << test.path;
	}
	IndexRecord record;
	ASSERT_EQ(walker.ReadFile(sandbox.Path("big"), &record), B_OK);
	EXPECT_EQ(record.values[0], big);
	struct stat info;
	ASSERT_EQ(lstat(sandbox.Path("big").c_str(), &info), 0);
	EXPECT_EQ(record.node, info.st_ino);
	// The change time in nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The cast comes
	// before the multiplication so that the product is computed in 64 bits.
	EXPECT_EQ(record.changed, int64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec);
}
