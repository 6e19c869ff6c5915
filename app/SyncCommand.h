// people-zem --sync: one sync of the contacts folder with the CardDAV
// address book of the sync settings, without a display. Prints one line,
// "sync: N sent, N received, N deleted, N merged, N conflicts", and exits
// 0; or names what went wrong on standard error and exits 1. The sync is
// the sync library's; this type only gathers its parts and prints.
#pragma once

#include <string>

struct SyncSummary;

class SyncCommand {
public:
	static bool Wanted(int argc, const char* const* argv);
	static int Run();

	// One sync with the settings at configPath; false with the reason.
	// Runs on the caller's thread, which must be no window's.
	static bool SyncOnce(const std::string& configPath, SyncSummary* summary, std::string* problem);
};
