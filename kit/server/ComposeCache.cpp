#include <cstdlib>

#include <server/ComposeCache.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>

namespace {

constexpr const char* kVariable = "XCOMPOSECACHE";
// The library reads what follows this character as another setting.
constexpr char kSeparator = '=';
// The library trusts only a folder that no one else may write to.
constexpr mode_t kFolderMode = 0700;

} // namespace

std::string
ComposeCache::DefaultFolder()
{
	BPath cache;
	if (find_directory(B_USER_CACHE_DIRECTORY, &cache) != B_OK)
		return std::string();
	return std::string(cache.Path()) + "/people-zem/compose";
}

bool
ComposeCache::Prepare()
{
	const char* named = getenv(kVariable);
	if (named != nullptr && named[0] != '\0')
		return true;
	std::string folder = DefaultFolder();
	if (folder.empty() || folder.find(kSeparator) != std::string::npos)
		return false;
	if (create_directory(folder.c_str(), kFolderMode) != B_OK)
		return false;
	return setenv(kVariable, folder.c_str(), 1) == 0;
}
