// A program a benchmark starts and measures from outside: its CPU time (all
// threads, also those that ended) and its peak resident size, as the kernel
// counts them. Used by the benchmarks only.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class Child {
public:
	Child() = default;
	~Child();
	Child(const Child&) = delete;
	Child& operator=(const Child&) = delete;

	// Starts argv[0] (looked up in PATH when it has no slash) with the
	// variables given set on top of ours; standard output and error go to
	// /dev/null.
	bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& variables);
	pid_t Pid() const { return fPid; }
	// VmHWM of /proc/PID/status.
	long long PeakRssKiB() const;
	// CPU of the threads alive now, in ns, from their schedstat: precise
	// enough for a blinking caret.
	long long LiveCpuNs() const;
	// Each live thread by id: its name, CPU in ns (schedstat) and how often
	// it was switched out (voluntary and not), which counts its wake-ups.
	struct Thread {
		std::string name;
		long long cpuNs = 0;
		long long switches = 0;
	};
	std::map<int, Thread> Threads() const;
	// Folder watches the program holds, from its inotify descriptors.
	int InotifyWatches() const;
	// Ends it and returns its whole CPU time in µs (all threads).
	long long Stop();
	// Waits for it to end by itself; its exit status, -1 when a signal
	// ended it.
	int Wait();

private:
	pid_t fPid = -1;
};
