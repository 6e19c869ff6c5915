// The folder and leaf of every kind of path, one table; the helpers that
// build paths beside a file depend on these answers.
#include <gtest/gtest.h>

#include <support/PathParts.h>

namespace {

struct PathCase {
	const char* path;
	const char* folder;
	const char* leaf;
};

const PathCase kPathCases[] = {
	{ "/home/ada/people/Ada", "/home/ada/people", "Ada" },
	{ "/Ada", "/", "Ada" },
	{ "Ada", ".", "Ada" },
	{ "people/Ada", "people", "Ada" },
	{ "./Ada", ".", "Ada" },
	{ "/home/ada/people/", "/home/ada", "people" },
	{ "people//", ".", "people" },
	{ "/", "/", "" },
	{ "//", "/", "" },
	{ "///", "/", "" },
	{ "//Ada", "/", "Ada" },
	{ "/home//Ada", "/home", "Ada" },
	{ "", ".", "" },
	{ ".", ".", "." },
	{ "..", ".", ".." },
	{ "/home/..", "/home", ".." },
	{ ".Ada.zem-attrs", ".", ".Ada.zem-attrs" },
	{ "/a b/c d", "/a b", "c d" },
};

TEST(PathPartsTest, FolderAndLeafOfEveryKindOfPath)
{
	for (const PathCase& row : kPathCases) {
		EXPECT_EQ(PathParts::Folder(row.path), row.folder) << "path \"" << row.path << "\"";
		EXPECT_EQ(PathParts::Leaf(row.path), row.leaf) << "path \"" << row.path << "\"";
	}
}

// Joining a path's parts names the same file again.
TEST(PathPartsTest, JoiningThePartsGivesThePathBack)
{
	const char* paths[] = { "/home/ada/Ada", "/Ada", "people/Ada", "./Ada" };
	for (const char* path : paths) {
		EXPECT_EQ(PathParts::Join(PathParts::Folder(path), PathParts::Leaf(path)), path) << path;
	}
	EXPECT_EQ(PathParts::Join(".", "Ada"), "./Ada");
	EXPECT_EQ(PathParts::Join("/", "Ada"), "/Ada");
	EXPECT_EQ(PathParts::Join("/home/", "Ada"), "/home/Ada");
	EXPECT_EQ(PathParts::Join("", "Ada"), "Ada");
}

} // namespace
