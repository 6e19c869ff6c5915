// Whether anything in one folder changed since the last look: a file made,
// written, renamed, removed or given other attributes, as inotify tells.
// It never claims "unchanged" without having watched the whole while.
#pragma once

#include <string>

class FolderWatch {
public:
	explicit FolderWatch(std::string folder);
	~FolderWatch();

	FolderWatch(const FolderWatch&) = delete;
	FolderWatch& operator=(const FolderWatch&) = delete;

	// True only when the folder was watched since the last call and
	// nothing happened in it; the first call, a folder that cannot be
	// watched and a watch that lost events answer false.
	bool Unchanged();

private:
	void Close();

	std::string fFolder;
	int fDescriptor = -1;
};
