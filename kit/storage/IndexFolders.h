// The watched folders of the attribute index: which watch stands for which
// folder path, kept right as folders are removed or watched again. Plain data: the
// index locks around it.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <support/SupportDefs.h>

class IndexFolders {
public:
	void Add(int32 watch, const std::string& folder);
	// After the kernel dropped a watch (its folder is gone).
	void Forget(int32 watch);
	// Forgets folder and every folder below it; returns their watches so the
	// caller can remove them from the kernel.
	std::vector<int32> ForgetTree(const std::string& folder);

	const std::string* PathOf(int32 watch) const;
	size_t Count() const { return fPaths.size(); }

private:
	std::unordered_map<int32, std::string> fPaths;
	std::map<std::string, int32> fWatches;
};
