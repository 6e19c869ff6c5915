// Who wrote a recovery file: the boot, the process number and the moment the
// process started, so that a later start can tell the file of a program
// still running from one left behind by a program that has ended. A process
// number alone is reused; with the start time and the boot it is not.
#pragma once

#include <string>

#include <support/SupportDefs.h>

struct ProcessIdentity {
	// /proc/sys/kernel/random/boot_id; empty when it cannot be read.
	std::string boot;
	int64 process = 0;
	// Clock ticks after boot, from /proc/PID/stat; 0 when unknown.
	uint64 started = 0;

	static ProcessIdentity Current();
	// The identity of a running process; started is 0 once it has ended.
	static ProcessIdentity Of(int64 process);
	// A process of this identity runs now (this process included).
	bool IsRunning() const;

	bool operator==(const ProcessIdentity&) const = default;
};
