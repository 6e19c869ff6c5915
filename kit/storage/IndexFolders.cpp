#include <storage/IndexFolders.h>

void
IndexFolders::Add(const std::string& folder, uint64 node, int32 watch)
{
	// The kernel hands out the same watch again for a folder it watches, so
	// an earlier path of the watch (or an earlier watch of the path) goes.
	// (The kernel keeps the watch of a renamed folder; the old path is gone.)
	if (watch >= 0) {
		if (auto old = fPaths.find(watch); old != fPaths.end() && old->second != folder) {
			fFolders.erase(old->second);
			fPaths.erase(old);
		}
	}
	Known& known = fFolders[folder];
	if (known.watch >= 0 && known.watch != watch)
		fPaths.erase(known.watch);
	known.node = node;
	known.watch = watch;
	if (watch >= 0)
		fPaths[watch] = folder;
}

void
IndexFolders::Forget(int32 watch)
{
	auto it = fPaths.find(watch);
	if (it == fPaths.end())
		return;
	fFolders.erase(it->second);
	fPaths.erase(it);
}

std::vector<int32>
IndexFolders::ForgetTree(const std::string& folder)
{
	// The folders at or below it: folder itself, then everything from
	// folder + "/" up to folder + "0", '0' being the byte after '/'.
	std::vector<int32> watches;
	std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + '/';
	std::string beyond = prefix;
	beyond.back() = '/' + 1;
	auto forget = [&](std::map<std::string, Known>::iterator it) {
		if (it->second.watch >= 0) {
			watches.push_back(it->second.watch);
			fPaths.erase(it->second.watch);
		}
		return fFolders.erase(it);
	};
	if (auto it = fFolders.find(folder); it != fFolders.end())
		forget(it);
	for (auto it = fFolders.lower_bound(prefix); it != fFolders.end() && it->first < beyond;)
		it = forget(it);
	return watches;
}

const std::string*
IndexFolders::PathOf(int32 watch) const
{
	auto it = fPaths.find(watch);
	return it != fPaths.end() ? &it->second : nullptr;
}

bool
IndexFolders::Knows(const std::string& folder, uint64 node) const
{
	auto it = fFolders.find(folder);
	return it != fFolders.end() && it->second.node == node;
}

bool
IndexFolders::IsWatched(const std::string& folder, uint64 node) const
{
	auto it = fFolders.find(folder);
	return it != fFolders.end() && it->second.node == node && it->second.watch >= 0;
}

std::vector<IndexFolder>
IndexFolders::All() const
{
	std::vector<IndexFolder> folders;
	folders.reserve(fFolders.size());
	for (const auto& [path, known] : fFolders)
		folders.push_back({ path, known.node });
	return folders;
}

std::vector<std::string>
IndexFolders::WatchedPaths() const
{
	std::vector<std::string> paths;
	paths.reserve(fPaths.size());
	for (const auto& [watch, path] : fPaths)
		paths.push_back(path);
	return paths;
}

std::vector<IndexFolder>
IndexFolders::Unwatched() const
{
	std::vector<IndexFolder> folders;
	for (const auto& [path, known] : fFolders) {
		if (known.watch < 0)
			folders.push_back({ path, known.node });
	}
	return folders;
}
