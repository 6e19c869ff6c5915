// What the threads of a process are doing, read from /proc: whether each
// is asleep, and how often it has been given the processor. A program whose
// threads all sleep, and sleep on with none of them run in between while
// the X server answers a round trip, has handled all the input it was sent
// and everything that input set off; only a timer (a caret's blink) can
// wake it. That is the moment a test may take its next step.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

#include "common/ThreadState.h"

namespace e2e {

class ProcessActivity {
public:
	static ProcessActivity Of(pid_t pid);

	// Every thread is blocked, or the process has ended.
	bool Asleep() const;
	bool operator==(const ProcessActivity& other) const = default;

	// One line per thread: its id, state and run count, for a failure.
	std::string Describe() const;

private:
	std::map<pid_t, ThreadState> fThreads;
};

} // namespace e2e
