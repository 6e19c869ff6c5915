// What one sync did, counted, with the problems it met on the way. It
// knows nothing of how a sync runs, so that the program can report a sync
// run by another process.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

struct SyncSummary {
	int32 sent = 0;
	int32 received = 0;
	int32 deleted = 0;
	int32 merged = 0;
	int32 conflicts = 0;
	std::vector<std::string> problems;

	// "3 sent, 1 received, 0 deleted, 1 merged, 0 conflicts".
	std::string Line() const;
};
