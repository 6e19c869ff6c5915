// Paths in normal form, their leaves and parents.
#include <climits>
#include <gtest/gtest.h>
#include <unistd.h>

#include <storage/Path.h>

namespace {

// Checks that BPath turns whatever it is given into one absolute, tidy form, and that leaves,
// parents, appending and comparing build on that form. The work is done on text: most of the paths
// used here need not exist. Refused input is checked for what it leaves behind as well as for its
// status.
TEST(PathTest, SetToCleansTheText)
{
	// ".." at the root stays at the root, whose leaf is empty. An empty leaf adds nothing, while
	// an absolute one is refused instead of replacing the path.
	const struct {
		const char* path;
		const char* leaf;
		status_t status;
		const char* expected;
		const char* expectedLeaf;
	} cases[] = {
		{ "/home/user", nullptr, B_OK, "/home/user", "user" },
		{ "/home//user/", nullptr, B_OK, "/home/user", "user" },
		{ "/home/./user/../other", nullptr, B_OK, "/home/other", "other" },
		{ "/..", nullptr, B_OK, "/", "" },
		{ "/", nullptr, B_OK, "/", "" },
		{ "/home", "people", B_OK, "/home/people", "people" },
		{ "/home", "a/b", B_OK, "/home/a/b", "b" },
		{ "/home", "", B_OK, "/home", "home" },
		{ "/home", "/abs", B_BAD_VALUE, nullptr, nullptr },
		{ "", nullptr, B_BAD_VALUE, nullptr, nullptr },
		{ nullptr, nullptr, B_BAD_VALUE, nullptr, nullptr },
	};
	for (const auto& row : cases) {
		std::string what = std::string(row.path != nullptr ? row.path : "(null)") + " + "
		    + (row.leaf != nullptr ? row.leaf : "(null)");
		BPath path;
		EXPECT_EQ(path.SetTo(row.path, row.leaf), row.status) << what;
		EXPECT_EQ(path.InitCheck(), row.status) << what;
		// After a refused SetTo the path is unset and gives null, so there is no text left to
		// compare.
		if (row.expected == nullptr) {
			EXPECT_EQ(path.Path(), nullptr) << what;
			continue;
		}
		EXPECT_STREQ(path.Path(), row.expected) << what;
		EXPECT_STREQ(path.Leaf(), row.expectedLeaf) << what;
	}
}

TEST(PathTest, RelativePathsStartAtTheCurrentFolder)
{
	char current[PATH_MAX];
	ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
	BPath path("sub/file");
	EXPECT_EQ(std::string(path.Path()), std::string(current) + "/sub/file");
}

TEST(PathTest, ParentsAndAppending)
{
	BPath path("/a/b");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/a");
	// The result goes into the object being asked, so GetParent must have finished reading its own
	// path before it writes.
	ASSERT_EQ(parent.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);

	// The text is joined and then cleaned: "/a/b/c/../d" becomes "/a/b/d".
	ASSERT_EQ(path.Append("c/../d"), B_OK);
	EXPECT_STREQ(path.Path(), "/a/b/d");
	// Unlike a failed SetTo, a refused Append keeps the path it had.
	EXPECT_EQ(path.Append("/e"), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/a/b/d");
	EXPECT_TRUE(path == "/a/b/d");
	EXPECT_TRUE(path == BPath("/a//b/d/"));

	BPath unset;
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
	EXPECT_EQ(unset.Leaf(), nullptr);
}

TEST(PathTest, OverlongPathsAreRefused)
{
	BPath path;
	// With the slash this makes 1101 characters, which is refused instead of being cut short.
	EXPECT_EQ(path.SetTo(("/" + std::string(1100, 'p')).c_str()), B_NAME_TOO_LONG);
}

} // namespace
