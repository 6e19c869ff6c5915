#include "ThreadState.h"

#include <fstream>
#include <string>
#include <unistd.h>

#include "common/Wait.h"

ThreadState
ThreadState::Of(pid_t thread, pid_t process)
{
	std::string folder = "/proc/" + std::to_string(process != 0 ? process : getpid()) + "/task/"
	    + std::to_string(thread);
	ThreadState state;
	std::ifstream stat(folder + "/stat");
	std::string line;
	std::getline(stat, line);
	// The state letter follows the name, which may hold spaces and
	// brackets, so it is found after the last ')'.
	size_t close = line.rfind(')');
	if (close == std::string::npos || close + 2 >= line.size())
		return state;
	state.state = line[close + 2];
	// The third figure of schedstat counts the times the thread was run.
	std::ifstream schedstat(folder + "/schedstat");
	uint64 runTime = 0;
	uint64 waitTime = 0;
	schedstat >> runTime >> waitTime >> state.runs;
	return state;
}

bool
WaitUntilAsleepAfter(pid_t thread, uint64 runs)
{
	return WaitUntil([&] {
		ThreadState now = ThreadState::Of(thread);
		return now.runs > runs && now.Asleep();
	});
}

bool
WaitUntilAsleep(pid_t thread)
{
	return WaitUntil([&] { return ThreadState::Of(thread).Asleep(); });
}
