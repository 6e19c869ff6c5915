// Queries for files carrying an attribute: the walk that answers them, the
// predicate forms, and the query's own life.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <storage/Entry.h>
#include <storage/Path.h>
#include <storage/Query.h>
#include <storage/QueryWalk.h>
#include <storage/Volume.h>
#include <storage/VolumeRoster.h>

#include "StorageTestSupport.h"
#include "common/ScopedVariable.h"

using namespace storage_test;

namespace {

// Searches a small tree of files for those carrying an attribute, first with QueryWalk directly
// and then through BQuery. A query needs a volume and a predicate before Fetch; Fetch passes the
// volume's search root and the attribute's name to a backend, and the entries are then read one by
// one until none is left. QueryWalkTest lays out the tree, and QueryTest reuses it with HOME
// pointing there, so the boot volume searches it. Raw attributes carry the prefix "user.", which
// the searches leave out.
const std::string kGroup = "user.META:group";

// Names relative to the folder, sorted.
std::vector<std::string>
Relative(const std::string& folder, std::vector<std::string> paths)
{
	// Cuts the folder and the slash after it: for "/t/x" and "/t/x/sub/c" the cut is at 5 and
	// leaves "sub/c". Each path must lie below the folder.
	for (std::string& path : paths)
		path = path.substr(folder.size() + 1);
	std::sort(paths.begin(), paths.end());
	return paths;
}

// Just "a", "sub/c" and "sub/deeper/d" are regular files with the group attribute. The rest is
// there to be passed over, so a change to this tree changes the expected lists in several tests.
class QueryWalkTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetRawXattr(fFolder.MakeFile("a"), kGroup, std::string("Friends\0", 8));
		SetRawXattr(fFolder.MakeFile("b"), "user.META:name", "B");
		// An empty group still is the attribute.
		SetRawXattr(fFolder.MakeFile("sub/c"), kGroup, "");
		SetRawXattr(fFolder.MakeFile("sub/deeper/d"), kGroup, "Work");
		// This link and "up" lead back into the tree. A walk that followed them would go round in
		// circles or report files twice.
		symlink(fFolder.Path().c_str(), (fFolder / "loop").c_str());
		symlink("..", (fFolder / "sub/up").c_str());
		// The target has the attribute, so following this link would list "a" a second time under
		// another name.
		symlink((fFolder / "a").c_str(), (fFolder / "link-to-a").c_str());
		// A folder may carry the attribute too, but the search answers with files only.
		mkdir((fFolder / "folder-with-group").c_str(), 0755);
		SetRawXattr(fFolder / "folder-with-group", kGroup, "x");
	}

	TempFolder fFolder;
};

TEST_F(QueryWalkTest, FindsRegularFilesWithTheAttributeOnly)
{
	QueryWalk walk;
	std::vector<std::string> paths;
	ASSERT_EQ(walk.FindFiles(fFolder.Path(), "META:group", &paths), B_OK);
	EXPECT_EQ(Relative(fFolder.Path(), paths),
	    (std::vector<std::string> { "a", "sub/c", "sub/deeper/d" }));

	paths.clear();
	ASSERT_EQ(walk.FindFiles(fFolder.Path(), "META:name", &paths), B_OK);
	EXPECT_EQ(Relative(fFolder.Path(), paths), (std::vector<std::string> { "b" }));
	// A file as the root is an error, even though this one has the attribute itself.
	EXPECT_EQ(walk.FindFiles(fFolder / "a", "META:group", &paths), B_NOT_A_DIRECTORY);
	EXPECT_EQ(walk.FindFiles(fFolder / "none", "META:group", &paths), B_ENTRY_NOT_FOUND);
}

TEST_F(QueryWalkTest, PassesOverFoldersItCannotRead)
{
	SetRawXattr(fFolder.MakeFile("locked/e"), kGroup, "Secret");
	// With 0700 other users can't enter, which matters when the check below runs as nobody. The
	// file has to be made before the folder is closed.
	chmod((fFolder / "locked").c_str(), 0700);
	std::string root = fFolder.Path();
	// The result is a number so that it can serve as the outcome of RunAsNobody: 0 is right, 1
	// means wrong paths and 3 a failed search. An unreadable folder must not make the whole search
	// fail.
	auto check = [&root] {
		QueryWalk walk;
		std::vector<std::string> paths;
		if (walk.FindFiles(root, "META:group", &paths) != B_OK)
			return 3;
		bool sawLocked = std::find(paths.begin(), paths.end(), root + "/locked/e") != paths.end();
		return paths.size() == 3 && !sawLocked ? 0 : 1;
	};
	// Permissions don't hold root back, so root runs the check as nobody. Anyone else first takes
	// away their own access with mode 0, then runs it directly.
	int result
	    = geteuid() == 0 ? RunAsNobody(check) : (chmod((root + "/locked").c_str(), 0), check());
	EXPECT_EQ(result, 0);
}

TEST_F(QueryWalkTest, StaysOnTheRootsFilesystem)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to mount a filesystem";
	std::string mountPoint = fFolder / "mounted";
	mkdir(mountPoint.c_str(), 0755);
	if (mount("none", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
		GTEST_SKIP() << "mounting is not allowed here";
	// Whether the attribute could be set is remembered. Without it the file would be missing from
	// the result for the wrong reason, and the test would prove nothing.
	bool marked = SetRawXattr(fFolder.MakeFile("mounted/f"), kGroup, "Elsewhere");
	QueryWalk walk;
	std::vector<std::string> paths;
	status_t status = walk.FindFiles(fFolder.Path(), "META:group", &paths);
	// Unmounting comes before the checks, since a failed ASSERT or a skip leaves the test at once
	// and the mount would stay behind. MNT_DETACH takes it out of the tree even if it is still in
	// use.
	umount2(mountPoint.c_str(), MNT_DETACH);
	if (!marked)
		GTEST_SKIP() << "tmpfs keeps no user attributes on this kernel";
	ASSERT_EQ(status, B_OK);
	EXPECT_EQ(Relative(fFolder.Path(), paths),
	    (std::vector<std::string> { "a", "sub/c", "sub/deeper/d" }));
}

TEST(QueryPredicateTest, OnlyThePresenceFormIsAccepted)
{
	// An empty attribute marks a predicate that must be refused. Blanks, a doubled equals sign and
	// nested brackets are accepted around the same form; comparing with a value is not, nor is a
	// name with a blank inside.
	const struct {
		const char* predicate;
		const char* attribute;
	} cases[] = {
		{ "META:group=*", "META:group" },
		{ "META:group==*", "META:group" },
		{ " META:group = * ", "META:group" },
		{ "(META:group=*)", "META:group" },
		{ "((META:group == *))", "META:group" },
		{ "META:group=Friends", "" },
		{ "META:group=**", "" },
		{ "META:group!=*", "" },
		{ "META:group", "" },
		{ "=*", "" },
		{ "a b=*", "" },
		{ "", "" },
		{ nullptr, "" },
	};
	for (const auto& row : cases) {
		// Null must not be streamed into the message as a C string, so it gets a text of its own.
		const char* shown = row.predicate != nullptr ? row.predicate : "(null)";
		EXPECT_EQ(BQuery::AttributeOf(row.predicate), row.attribute) << shown;
		BQuery query;
		EXPECT_EQ(query.SetPredicate(row.predicate), row.attribute[0] != '\0' ? B_OK : B_BAD_VALUE)
		    << shown;
	}
}

// Answers with fixed paths, to see that the query hands out what its
// backend finds.
class FixedBackend : public QueryBackend {
public:
	explicit FixedBackend(std::vector<std::string> paths)
	    : fPaths(std::move(paths))
	{ }

	status_t FindFiles(const std::string& root, const std::string& attribute,
	    std::vector<std::string>* paths) override
	{
		// Root and attribute are kept so the test can see what the query asked for.
		fRoot = root;
		fAttribute = attribute;
		*paths = fPaths;
		return B_OK;
	}

	std::vector<std::string> fPaths;
	std::string fRoot;
	std::string fAttribute;
};

// The base class is built first, so fFolder exists when HOME is set to it. HOME goes out of scope
// before the folder does.
class QueryTest : public QueryWalkTest {
protected:
	ScopedVariable fHome { "HOME", fFolder.Path().c_str() };
};

TEST_F(QueryTest, TheBootVolumeSearchesTheHomeFolder)
{
	BVolume volume;
	ASSERT_EQ(BVolumeRoster().GetBootVolume(&volume), B_OK);
	EXPECT_EQ(volume.SearchRoot(), fFolder.Path());

	BQuery query;
	ASSERT_EQ(query.SetVolume(&volume), B_OK);
	ASSERT_EQ(query.SetPredicate("META:group=*"), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	std::vector<std::string> found;
	BEntry entry;
	while (query.GetNextEntry(&entry) == B_OK) {
		BPath path;
		ASSERT_EQ(entry.GetPath(&path), B_OK);
		found.push_back(path.Path());
	}
	EXPECT_EQ(Relative(fFolder.Path(), found),
	    (std::vector<std::string> { "a", "sub/c", "sub/deeper/d" }));
	// Asking again at the end gives the same answer and does not start over.
	EXPECT_EQ(query.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
	// A fetched query can't be fetched again until Clear is called.
	EXPECT_EQ(query.Fetch(), B_NOT_ALLOWED);

	// Clear drops the volume and the predicate along with the results, so both have to be set
	// again before the next Fetch.
	ASSERT_EQ(query.Clear(), B_OK);
	EXPECT_EQ(query.Fetch(), B_NO_INIT);
	query.SetVolume(&volume);
	query.SetPredicate("META:name=*");
	ASSERT_EQ(query.Fetch(), B_OK);
	entry_ref ref;
	ASSERT_EQ(query.GetNextRef(&ref), B_OK);
	EXPECT_EQ(ref.name, "b");
	EXPECT_EQ(query.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
}

TEST_F(QueryTest, NeedsVolumeAndPredicateBeforeFetching)
{
	BQuery query;
	BEntry entry;
	EXPECT_EQ(query.GetNextEntry(&entry), B_NO_INIT);
	EXPECT_EQ(query.Fetch(), B_NO_INIT);
	ASSERT_EQ(query.SetPredicate("META:group=*"), B_OK);
	// The predicate alone is not enough; the volume is still missing.
	EXPECT_EQ(query.Fetch(), B_NO_INIT);
	BVolume unset;
	EXPECT_EQ(query.SetVolume(&unset), B_BAD_VALUE);
}

TEST_F(QueryTest, HandsOutWhatTheBackendFindsAndSkipsVanishedFolders)
{
	// The folder of "gone/x" does not exist, so no entry can be made and the query moves on to the
	// next path. "not-yet-made" lies in an existing folder and is handed out even though there is
	// no such file.
	auto backend = std::make_unique<FixedBackend>(
	    std::vector<std::string> { fFolder / "gone/x", fFolder / "a", fFolder / "not-yet-made" });
	// Taken before the pointer is moved into the query, which owns the backend from then on. It
	// may only be used while the query keeps that backend.
	FixedBackend* seen = backend.get();
	BVolume volume;
	ASSERT_EQ(BVolumeRoster().GetBootVolume(&volume), B_OK);
	BQuery query;
	query.SetBackend(std::move(backend));
	query.SetVolume(&volume);
	query.SetPredicate("(META:email==*)");
	ASSERT_EQ(query.Fetch(), B_OK);
	EXPECT_EQ(seen->fRoot, fFolder.Path());
	// The backend gets the bare attribute name, without the brackets and the "==*" of the
	// predicate.
	EXPECT_EQ(seen->fAttribute, "META:email");
	std::vector<std::string> names;
	BEntry entry;
	while (query.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		names.push_back(name);
	}
	EXPECT_EQ(names, (std::vector<std::string> { "a", "not-yet-made" }));
}

} // namespace
