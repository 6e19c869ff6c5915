// What one sync of a running program leaves for the next, so that a state
// file nobody changed is not read again and a folder is not
// scanned again, only its changed files looked at. Only a sync that
// completed leaves it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <sys/types.h>

#include "sync/LocalFolder.h"
#include "sync/SyncState.h"

struct SyncMemory {
	// The state file's identity when it last held the state below.
	struct Stamp {
		ino_t inode = 0;
		off_t size = 0;
		int64 modified = 0;
		int64 changed = 0;
		bool operator==(const Stamp&) const = default;
	};

	bool haveState = false;
	SyncState state;
	Stamp stamp;

	// The last scan's contacts by UID, with what the sync wrote since.
	bool haveLocals = false;
	std::map<std::string, LocalContact> locals;
	// Set by the owner before a sync: the folder was watched since the
	// last one looked, and these files in it changed.
	bool folderWatched = false;
	std::set<std::string> changedFiles;

	void Forget()
	{
		haveState = haveLocals = folderWatched = false;
		changedFiles.clear();
		state = SyncState();
		locals.clear();
	}
};
