// The syncs of people-zem, each run by the sync program people-zem-sync,
// a process of its own installed with the editor: people-zem --sync
// becomes it, and the running editor's syncs start it and read its report.
// So the network, TLS, XML and keyring libraries never load into the
// editor. This type finds, starts and hears the program; the sync is its.
#pragma once

#include <string>

struct SyncSummary;

class SyncCommand {
public:
	static bool Wanted(int argc, const char* const* argv);
	// people-zem --sync: replaced by the sync program, whose line, standard
	// error and exit status are the command's. Returns (1) only when the
	// program cannot be run, after saying why.
	static int Run();

	// One sync with the settings at configPath; false with the reason.
	// Waits for the sync program; the caller's thread must be no window's.
	static bool SyncOnce(const std::string& configPath, SyncSummary* summary, std::string* problem);

	// Where the sync program is; empty when it is not installed.
	static std::string ProgramPath();
};
