// people-zem-sync, the sync program: one sync of the contacts folder with
// the CardDAV address book of the sync settings. It runs as a process of
// its own, started by people-zem (for --sync and for the syncs of the
// running editor), so that the network, TLS, XML and keyring libraries are
// loaded only while a sync runs, never into the editor. This type gathers
// the sync library's parts, prints and reports; the sync is the library's.
#pragma once

#include <string>

#include "sync/SyncReport.h"

class SyncProgram {
public:
	// Without arguments, as people-zem --sync: prints one line, "sync: N
	// sent, N received, N deleted, N merged, N conflicts", and exits 0; or
	// names what went wrong on standard error and exits 1.
	static int Print();
	// --report CONFIG: the sync with the settings at CONFIG, its outcome
	// written to standard output as a report; exits 0 once it is written.
	static int Report(const std::string& configPath);
	// --serve CONFIG: a sync for each byte read from standard input, each
	// report written to standard output after its length and a newline,
	// until standard input ends. The password is asked for once, and the
	// state and folder stay known between the syncs (SyncSession).
	static int Serve(const std::string& configPath);
	// --keep-password URL USER: the password on standard input (never in
	// the arguments) kept in the Secret Service; writes the outcome
	// (PasswordSource::Stored as a number) and the reason on one line.
	static int KeepPassword(const std::string& url, const std::string& user);

	// One sync with the settings at configPath. Runs on the caller's
	// thread.
	static SyncReport SyncOnce(const std::string& configPath);
};
