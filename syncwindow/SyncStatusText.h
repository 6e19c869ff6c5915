// The one line that tells the user how syncing goes, in the user's
// language: when the last sync completed, or why the last one failed.
#pragma once

#include <ctime>
#include <string>

class BMessage;

class SyncStatusText {
public:
	// lastSynced 0: none completed yet. An error wins over the time.
	static std::string Describe(time_t lastSynced, const std::string& error);
	// The same from a status message: "when" (int64) and "error".
	static std::string Describe(const BMessage& status);
};
