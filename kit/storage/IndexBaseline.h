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

	// What a walk with this baseline looks at.
	enum class Scope {
		// Every file: one the view does not list is read when its change
		// time is not older than the time the others are known since.
		kEveryFile,
		// A folder whose change time has not moved since the view's time
		// holds the entries it held then (making, removing or renaming an
		// entry moves it), so it is not listed: its listed files are
		// looked at by name, its folders taken from the view. The others
		// in it are not looked at; a walk of every file does that later.
		kChangedFolders,
	};

	// The files the view had directly in one folder, by name.
	class Folder {
	public:
		const IndexRecord* Find(const char* name) const;
		const std::vector<std::pair<std::string, IndexRecord>>& Files() const { return fFiles; }
		// True when its files are as the view says without a probe: they
		// were checked, and changes since were reported.
		bool Checked() const { return fChecked; }

	private:
		friend class IndexBaseline;
		std::vector<std::pair<std::string, IndexRecord>> fFiles;
		bool fChecked = false;
	};

	// currentSince: when the listed files and the folders were last known
	// current; othersSince (at most that): the files the view does not list.
	// Only the files' identities and times are kept: a walk vouches for a
	// file by its path, and the values stay with whoever holds them. The
	// files directly in the checked folders need no probe.
	IndexBaseline(const std::vector<IndexedFile>& files, const std::vector<IndexFolder>& folders,
	    int64 currentSince, int64 othersSince, Scope scope,
	    const std::vector<std::string>& checked = {});

	Scope LooksAt() const { return fScope; }
	// Null when the view had no file with an attribute in the folder.
	const Folder* FilesIn(const std::string& folder) const;
	bool KnowsFolder(const std::string& path, uint64 node) const;
	// The folders the view had directly in folder.
	const std::vector<IndexFolder>& FoldersIn(const std::string& folder) const;
	// True when a listed file with this change time (ns) may differ from
	// the view.
	bool MayHaveChanged(int64 changed) const
	{
		return changed >= fCurrentSince - kChangeClockSlack;
	}
	// True when a file the view does not list, with this change time, may
	// have gained an attribute since.
	bool MayHaveGained(int64 changed) const { return changed >= fOthersSince - kChangeClockSlack; }
	// True when a known folder with this change time need not be listed.
	bool TrustsFolder(int64 changed) const
	{
		return fScope == Scope::kChangedFolders && !MayHaveChanged(changed);
	}

private:
	std::unordered_map<std::string, Folder> fFiles;
	std::unordered_map<std::string, uint64> fFolders;
	std::unordered_map<std::string, std::vector<IndexFolder>> fSubfolders;
	int64 fCurrentSince;
	int64 fOthersSince;
	Scope fScope;
};
