/*
 * Asks the same question of an index-backed query backend and of a plain disk walk, and expects
 * the same paths from both. One sandbox is carried through three stages: an index not yet started,
 * a complete index asked about roots inside and outside its home, and an attribute the index was
 * not set up to keep. The files made at the start serve the later stages too.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <storage/AttributeIndex.h>
#include <storage/IndexQueryBackend.h>
#include <storage/QueryWalk.h>

#include "IndexSandbox.h"

namespace {

std::vector<std::string>
Sorted(std::vector<std::string> paths)
{
	// The order of the answers is not compared, so both sides are sorted first.
	std::sort(paths.begin(), paths.end());
	return paths;
}

std::vector<std::string>
Found(QueryBackend& backend, const std::string& root)
{
	std::vector<std::string> paths;
	EXPECT_EQ(backend.FindFiles(root, "META:group", &paths), B_OK) << root;
	return Sorted(paths);
}

} // namespace

TEST(IndexQueryBackendTest, AnswersLikeTheWalkWhereverItIsAsked)
{
	IndexSandbox sandbox;
	TestReaper reaper(60, "the query backend test");
	sandbox.MakeFile("people/Ann", "Friends");
	sandbox.MakeFile("people/sub/Bob", "Work");
	sandbox.MakeFile("other/Cid", "Club");
	sandbox.MakeFile("plain");
	std::string outside = sandbox.Home() + "/../outside";
	std::filesystem::create_directories(outside);
	sandbox.MakeFile("../outside/Dee", "Far");

	AttributeIndex index(sandbox.Config());
	QueryWalk walk;
	IndexQueryBackend backend(&index);
	// Not started: nothing ready, so the walk answers.
	EXPECT_EQ(Found(backend, sandbox.Home()), Found(walk, sandbox.Home()));

	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, 10000000));
	for (const std::string& root :
	    { sandbox.Home(), sandbox.Path("people"), sandbox.Path("people/../people/sub"), outside }) {
		EXPECT_EQ(Found(backend, root), Found(walk, root)) << root;
	}
	// Ann, Bob and Cid: plain has no group and Dee lies outside home. Two empty answers would also
	// agree, which this count rules out.
	EXPECT_EQ(Found(backend, sandbox.Home()).size(), 3u);

	// An attribute the index does not keep goes to the walk as well.
	ASSERT_EQ(lsetxattr(sandbox.Path("plain").c_str(), "user.META:email", "e", 1, 0), 0);
	std::vector<std::string> paths;
	EXPECT_EQ(backend.FindFiles(sandbox.Home(), "META:email", &paths), B_OK);
	EXPECT_EQ(paths, (std::vector<std::string> { sandbox.Path("plain") }));
}
