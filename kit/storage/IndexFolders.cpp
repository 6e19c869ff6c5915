#include <storage/IndexFolders.h>

namespace {

// The folders at or below top: top itself, then everything from top + "/"
// up to top + "0", '0' being the byte after '/'.
template <typename Map>
std::vector<typename Map::iterator>
TreeOf(Map& map, const std::string& top)
{
	std::vector<typename Map::iterator> found;
	if (auto it = map.find(top); it != map.end())
		found.push_back(it);
	std::string prefix = !top.empty() && top.back() == '/' ? top : top + '/';
	std::string beyond = prefix;
	beyond.back() = '/' + 1;
	for (auto it = map.lower_bound(prefix); it != map.end() && it->first < beyond; ++it)
		found.push_back(it);
	return found;
}

} // namespace

void
IndexFolders::Add(int32 watch, const std::string& folder)
{
	// The kernel hands out the same watch again for a folder it watches, so
	// an earlier path of the watch (or an earlier watch of the path) goes.
	if (auto old = fPaths.find(watch); old != fPaths.end() && old->second != folder)
		fWatches.erase(old->second);
	if (auto old = fWatches.find(folder); old != fWatches.end() && old->second != watch)
		fPaths.erase(old->second);
	fPaths[watch] = folder;
	fWatches[folder] = watch;
}

void
IndexFolders::Forget(int32 watch)
{
	auto it = fPaths.find(watch);
	if (it == fPaths.end())
		return;
	fWatches.erase(it->second);
	fPaths.erase(it);
}

std::vector<int32>
IndexFolders::ForgetTree(const std::string& folder)
{
	std::vector<int32> watches;
	for (auto it : TreeOf(fWatches, folder)) {
		watches.push_back(it->second);
		fPaths.erase(it->second);
		fWatches.erase(it);
	}
	return watches;
}

const std::string*
IndexFolders::PathOf(int32 watch) const
{
	auto it = fPaths.find(watch);
	return it != fPaths.end() ? &it->second : nullptr;
}
