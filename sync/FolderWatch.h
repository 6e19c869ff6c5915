// What changed in one folder since the last look: the names of the files
// made, written, renamed, removed or given other attributes, as inotify
// tells (a file's companion of attributes, ".NAME.zem-attrs", counts as
// the file). It never claims to know without having watched the whole
// while.
#pragma once

#include <set>
#include <string>

class FolderWatch {
public:
	explicit FolderWatch(std::string folder);
	~FolderWatch();

	FolderWatch(const FolderWatch&) = delete;
	FolderWatch& operator=(const FolderWatch&) = delete;

	// True with the names changed (none: nothing happened) when the
	// folder was watched since the last call; the first call, a folder
	// that cannot be watched and a watch that lost events answer false.
	bool Look(std::set<std::string>* changed);
	bool Unchanged()
	{
		std::set<std::string> changed;
		return Look(&changed) && changed.empty();
	}

private:
	void Close();

	std::string fFolder;
	int fDescriptor = -1;
};
