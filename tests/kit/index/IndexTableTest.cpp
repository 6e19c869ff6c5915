/*
 * Checks that tree operations on paths follow folder borders and not plain string prefixes, both
 * for a table of files and for a map between folders and watch numbers. The tree tests load the
 * same path list, drop or replace one subtree and compare what is left. The others cover missing
 * attribute values and watch numbers or paths that are added twice.
 */
#include <gtest/gtest.h>

#include <storage/IndexFolders.h>
#include <storage/IndexTable.h>

namespace {

IndexRecord
Tagged(const std::string& tag)
{
	IndexRecord record;
	record.values = { tag };
	return record;
}

// Neighbours whose names start like "a/b" but lie outside it.
const std::vector<std::string> kPaths
    = { "/h/a", "/h/a/b", "/h/a/b/c", "/h/a/b/c/d", "/h/a/b-c", "/h/a/b0", "/h/a/bc", "/h/a/b.c" };

IndexTable
Filled()
{
	IndexTable table;
	for (const std::string& path : kPaths)
		table.Put(path, Tagged(path));
	return table;
}

std::vector<std::string>
PathsIn(const IndexTable& table)
{
	std::vector<std::string> paths;
	for (const IndexedFile& file : table.Files())
		paths.push_back(file.first);
	return paths;
}

} // namespace

TEST(IndexTableTest, IsWithin)
{
	// A top contains itself and what follows it after a slash, so "/h/ab" is outside "/h/a". The
	// root and a top with a trailing slash already end in that slash.
	struct Case {
		const char* path;
		const char* top;
		bool within;
	} cases[] = {
		{ "/h/a", "/h/a", true },
		{ "/h/a/b", "/h/a", true },
		{ "/h/ab", "/h/a", false },
		{ "/h/a-b", "/h/a", false },
		{ "/h", "/h/a", false },
		{ "/anything", "/", true },
		{ "/h/a/b", "/h/a/", true },
	};
	for (const Case& test : cases)
		EXPECT_EQ(IndexTable::IsWithin(test.path, test.top), test.within)
		    << test.path << " in " << test.top;
}

TEST(IndexTableTest, EraseTreeKeepsNeighbours)
{
	IndexTable table = Filled();
	table.EraseTree("/h/a/b");
	// In byte order '-' and '.' sort before '/', so "/h/a/b-c" and "/h/a/b.c" stand between
	// "/h/a/b" and "/h/a/b/c". Erasing one unbroken range from the top to its last descendant
	// would take them too.
	EXPECT_EQ(PathsIn(table),
	    (std::vector<std::string> { "/h/a", "/h/a/b-c", "/h/a/b.c", "/h/a/b0", "/h/a/bc" }));
}

TEST(IndexTableTest, ReplaceTreeOnlyTouchesTheTree)
{
	IndexTable table = Filled();
	std::vector<IndexedFile> fresh;
	fresh.emplace_back("/h/a/b/new", Tagged("new"));
	// Lies outside the replaced tree, so it must not reach the table.
	fresh.emplace_back("/h/a/outside", Tagged("ignored"));
	table.ReplaceTree("/h/a/b", std::move(fresh));
	EXPECT_EQ(PathsIn(table),
	    (std::vector<std::string> {
	        "/h/a", "/h/a/b-c", "/h/a/b.c", "/h/a/b/new", "/h/a/b0", "/h/a/bc" }));
}

TEST(IndexTableTest, CollectSkipsFilesWithoutTheAttribute)
{
	IndexTable table;
	IndexRecord both;
	both.values = { "g", "e" };
	IndexRecord emailOnly;
	emailOnly.values = { std::nullopt, "e2" };
	table.Put("/h/1", both);
	table.Put("/h/2", emailOnly);
	std::vector<AttributeIndexEntry> entries;
	table.Collect(0, &entries);
	EXPECT_EQ(entries, (std::vector<AttributeIndexEntry> { { "/h/1", "g" } }));
	std::vector<std::string> values;
	table.CollectValues(1, &values);
	EXPECT_EQ(values, (std::vector<std::string> { "e", "e2" }));
}

TEST(IndexFoldersTest, ForgettingATreeKeepsNeighbours)
{
	IndexFolders folders;
	int32 watch = 1;
	for (const std::string& path : kPaths)
		folders.Add(path, 1, watch++);
	std::vector<int32> gone = folders.ForgetTree("/h/a/b");
	std::sort(gone.begin(), gone.end());
	// Watches count up from 1 in list order, so 2, 3 and 4 are "/h/a/b", its child and its
	// grandchild.
	EXPECT_EQ(gone, (std::vector<int32> { 2, 3, 4 }));
	EXPECT_EQ(*folders.PathOf(5), "/h/a/b-c");
	EXPECT_EQ(folders.PathOf(3), nullptr);
	EXPECT_EQ(folders.Count(), kPaths.size() - 3);
}

TEST(IndexFoldersTest, AWatchHandedOutAgainTakesItsNewPath)
{
	IndexFolders folders;
	folders.Add("/h/old", 1, 7);
	folders.Add("/h/new", 1, 7);
	EXPECT_EQ(*folders.PathOf(7), "/h/new");
	EXPECT_TRUE(folders.ForgetTree("/h/old").empty());
	// The pairing is one to one: adding the path again under watch 8 drops watch 7.
	folders.Add("/h/new", 2, 8);
	EXPECT_EQ(folders.PathOf(7), nullptr);
	folders.Forget(8);
	EXPECT_EQ(folders.Count(), 0u);
}
