// What a walk compares the disk with so that it reads the attributes only of
// files that changed: the records and folders of an earlier, complete view of
// the tree and the time up to which that view was current. A file whose
// change time is older than that, in a folder the view knew, is as the view
// says: every attribute write, rename and link moves a file's change time.
// Records are kept by folder, so a walk looks a folder up once and each of
// its files by name. Immutable once made, so a walk's threads share it
// without a lock.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <storage/IndexRecord.h>
#include <support/SupportDefs.h>

class IndexBaseline {
public:
	// Files changed this close before the view's time may have changed
	// again within the same tick of the change-time clock; they are read
	// again whatever their change time says.
	static constexpr int64 kChangeClockSlack = 2000000000;

	// The files the view had directly in one folder, by name.
	class Folder {
	public:
		const IndexRecord* Find(const char* name) const;

	private:
		friend class IndexBaseline;
		std::vector<std::pair<std::string, IndexRecord>> fFiles;
	};

	IndexBaseline(std::vector<IndexedFile> files, const std::vector<IndexFolder>& folders,
	    int64 currentSince);

	// Null when the view had no file with an attribute in the folder.
	const Folder* FilesIn(const std::string& folder) const;
	bool KnowsFolder(const std::string& path, uint64 node) const;
	// True when a file with this change time (ns) may differ from the view.
	bool MayHaveChanged(int64 changed) const
	{
		return changed >= fCurrentSince - kChangeClockSlack;
	}

private:
	std::unordered_map<std::string, Folder> fFiles;
	std::unordered_map<std::string, uint64> fFolders;
	int64 fCurrentSince;
};
