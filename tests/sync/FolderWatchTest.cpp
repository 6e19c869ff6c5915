// The folder watch says "unchanged" only after it watched the whole while
// and saw nothing: every kind of change in the folder, a folder that goes
// and one that cannot be watched answer "changed".
#include "sync/FolderWatch.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/ScratchFolder.h"

namespace {

TEST(FolderWatchTest, EveryChangeInTheFolderIsSeenOnce)
{
	ScratchFolder scratch("zem-watch");
	std::string folder = scratch.MakeFolder("people");
	std::string file = scratch.MakeFile("people/Ann", "");
	// The file exists before the watch does, so its creation is not among the changes seen.
	FolderWatch watch(folder);
	EXPECT_FALSE(watch.Unchanged()) << "the first look has nothing to compare with";
	EXPECT_TRUE(watch.Unchanged());
	// The order matters: Bo is made, then renamed to Cy, and Cy is then removed.
	const std::pair<const char*, std::function<void()>> changes[] = {
		{ "attribute", [&] { setxattr(file.c_str(), "user.META:city", "Oslo", 4, 0); } },
		{ "written", [&] { scratch.MakeFile("people/Ann", "x"); } },
		{ "new file", [&] { scratch.MakeFile("people/Bo", ""); } },
		{ "renamed", [&] { rename((folder + "/Bo").c_str(), (folder + "/Cy").c_str()); } },
		{ "removed", [&] { unlink((folder + "/Cy").c_str()); } },
		{ "hidden file", [&] { scratch.MakeFile("people/.lock", ""); } },
	};
	for (const auto& [name, change] : changes) {
		change();
		// The first look must report the change and the second must not, so a change is neither
		// missed nor reported twice.
		EXPECT_FALSE(watch.Unchanged()) << name;
		EXPECT_TRUE(watch.Unchanged()) << name;
	}
}

TEST(FolderWatchTest, ItNamesTheFilesThatChanged)
{
	ScratchFolder scratch("zem-watch");
	std::string folder = scratch.MakeFolder("people");
	std::string ann = scratch.MakeFile("people/Ann", "");
	scratch.MakeFile("people/Bo", "");
	FolderWatch watch(folder);
	std::set<std::string> changed;
	// The first look cannot name changes, so it answers false. Later ones answer true even when
	// nothing changed: here the result tells whether the names can be relied on, not whether there
	// are any.
	EXPECT_FALSE(watch.Look(&changed));
	// The rows build on one another. The hidden .Ann.zem-attrs counts as a change of Ann, and a
	// rename names both the old and the new file.
	const std::pair<std::function<void()>, std::set<std::string>> cases[] = {
		{ [] {}, {} },
		{ [&] { setxattr(ann.c_str(), "user.META:city", "Oslo", 4, 0); }, { "Ann" } },
		{ [&] { scratch.MakeFile("people/.Ann.zem-attrs", "x"); }, { "Ann" } },
		{ [&] { rename((folder + "/Bo").c_str(), (folder + "/Cy").c_str()); }, { "Bo", "Cy" } },
		{ [&] { unlink(ann.c_str()); }, { "Ann" } },
	};
	for (const auto& [change, names] : cases) {
		change();
		EXPECT_TRUE(watch.Look(&changed));
		// The set must be replaced by each look, not added to: after two rows with Ann, the rename
		// expects Bo and Cy alone.
		EXPECT_EQ(changed, names);
	}
}

TEST(FolderWatchTest, AFolderThatGoesOrIsMissingIsNeverUnchanged)
{
	ScratchFolder scratch("zem-watch");
	// This only forms the path; the folder does not exist yet.
	std::string folder = scratch / "people";
	FolderWatch watch(folder);
	EXPECT_FALSE(watch.Unchanged());
	EXPECT_FALSE(watch.Unchanged()) << "a missing folder cannot be watched";
	scratch.MakeFolder("people");
	// The folder can be watched from here on, but nothing is known of the time before, so this
	// look still answers changed.
	EXPECT_FALSE(watch.Unchanged());
	EXPECT_TRUE(watch.Unchanged());
	ASSERT_EQ(rmdir(folder.c_str()), 0);
	EXPECT_FALSE(watch.Unchanged());
	scratch.MakeFolder("people");
	// The new folder has the old path but is another folder, so the watch has to be set up again
	// and starts with a first look.
	EXPECT_FALSE(watch.Unchanged()) << "watched afresh";
	EXPECT_TRUE(watch.Unchanged());
}

} // namespace
