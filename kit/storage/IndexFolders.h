// The folders the attribute index knows: each with its inode and, when it is
// watched, its watch, kept right as folders are removed or watched again.
// Folders without a watch are the ones the index looks at again from time
// to time. Plain data: the index locks around it.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <storage/IndexRecord.h>
#include <support/SupportDefs.h>

class IndexFolders {
public:
	// A folder the walk entered; watch is negative when it has none.
	void Add(const std::string& folder, uint64 node, int32 watch);
	// After the kernel dropped a watch (its folder is gone).
	void Forget(int32 watch);
	// Forgets folder and every folder below it; returns their watches so the
	// caller can remove them from the kernel.
	std::vector<int32> ForgetTree(const std::string& folder);

	const std::string* PathOf(int32 watch) const;
	// True when the folder is known with this inode.
	bool Knows(const std::string& folder, uint64 node) const;
	// True when it is also watched.
	bool IsWatched(const std::string& folder, uint64 node) const;
	std::vector<IndexFolder> All() const;
	std::vector<IndexFolder> Unwatched() const;
	std::vector<std::string> WatchedPaths() const;
	size_t Count() const { return fFolders.size(); }
	size_t WatchCount() const { return fPaths.size(); }
	size_t UnwatchedCount() const { return fFolders.size() - fPaths.size(); }

private:
	struct Known {
		uint64 node = 0;
		int32 watch = -1;
	};

	std::unordered_map<int32, std::string> fPaths;
	std::map<std::string, Known> fFolders;
};
