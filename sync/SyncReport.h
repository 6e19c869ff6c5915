// The outcome of one sync as the sync program hands it to the editor that
// ran it: whether it completed, why not, and its summary, as a flattened
// message. It only codes and decodes; running the program is the caller's.
#pragma once

#include <string>

#include "sync/SyncSummary.h"

struct SyncReport {
	bool synced = false;
	// Why the sync did not complete; empty when it did.
	std::string problem;
	SyncSummary summary;

	std::string Flatten() const;
	// False when bytes are no report (cut short, damaged, another kind).
	bool Unflatten(const std::string& bytes);
};
