// The folder for the X library's compiled Compose table: made private
// below the user's cache folder and named to the library, unless the user
// named one; refused where the library would ignore it.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include <server/ComposeCache.h>

#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"

namespace {

mode_t
FolderMode(const std::string& path)
{
	struct stat info = {};
	if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return 0;
	return info.st_mode & 07777;
}

std::string
Variable()
{
	const char* value = getenv("XCOMPOSECACHE");
	return value != nullptr ? value : "<unset>";
}

TEST(ComposeCacheTest, APrivateFolderBelowTheCacheFolderIsNamed)
{
	ScratchFolder scratch("zem-compose");
	std::string cache = scratch / "missing/cache";
	ScopedVariable home("XDG_CACHE_HOME", cache.c_str());
	ScopedVariable named("XCOMPOSECACHE", nullptr);
	ASSERT_TRUE(ComposeCache::Prepare());
	std::string folder = cache + "/people-zem/compose";
	EXPECT_EQ(Variable(), folder);
	// Anyone else able to write there could hand the library a table.
	EXPECT_EQ(FolderMode(folder), mode_t(0700));
}

TEST(ComposeCacheTest, TheUsersOwnFolderStays)
{
	ScratchFolder scratch("zem-compose");
	ScopedVariable home("XDG_CACHE_HOME", scratch.Path().c_str());
	ScopedVariable named("XCOMPOSECACHE", "/somewhere/else");
	EXPECT_TRUE(ComposeCache::Prepare());
	EXPECT_EQ(Variable(), "/somewhere/else");
	EXPECT_EQ(FolderMode(scratch / "people-zem/compose"), mode_t(0));
}

TEST(ComposeCacheTest, AFolderTheLibraryWouldIgnoreIsNotNamed)
{
	ScratchFolder scratch("zem-compose");
	std::string file = scratch.MakeFile("file");
	struct Case {
		const char* label;
		std::string cache;
	};
	const Case cases[] = {
		{ "a name the library would split at its =", scratch / "a=b" },
		{ "a cache folder that is a file", file },
	};
	for (const Case& c : cases) {
		ScopedVariable home("XDG_CACHE_HOME", c.cache.c_str());
		ScopedVariable named("XCOMPOSECACHE", nullptr);
		EXPECT_FALSE(ComposeCache::Prepare()) << c.label;
		EXPECT_EQ(Variable(), "<unset>") << c.label;
	}
}

} // namespace
