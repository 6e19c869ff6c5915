#include "recovery/ProcessIdentity.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

std::string
ReadLine(const std::string& path)
{
	std::ifstream in(path);
	std::string line;
	std::getline(in, line);
	return line;
}

std::string
CurrentBoot()
{
	return ReadLine("/proc/sys/kernel/random/boot_id");
}

// The start time (the 22nd field of /proc/PID/stat) of a process that still
// runs; 0 for one that has ended, a zombie included. The second field, the
// command name in parentheses, may hold blanks and parentheses itself, so
// counting starts after the last ")".
uint64
StartTime(int64 process)
{
	if (process <= 0)
		return 0;
	std::string stat = ReadLine("/proc/" + std::to_string(process) + "/stat");
	size_t at = stat.rfind(')');
	if (at == std::string::npos || at + 2 >= stat.size())
		return 0;
	// Field 3, the state, starts after ") ".
	at += 2;
	if (stat[at] == 'Z' || stat[at] == 'X' || stat[at] == 'x')
		return 0;
	for (int field = 3; field < 22; field++) {
		at = stat.find(' ', at);
		if (at == std::string::npos)
			return 0;
		at++;
	}
	return std::strtoull(stat.c_str() + at, nullptr, 10);
}

} // namespace

ProcessIdentity
ProcessIdentity::Current()
{
	return Of(getpid());
}

ProcessIdentity
ProcessIdentity::Of(int64 process)
{
	ProcessIdentity identity;
	identity.boot = CurrentBoot();
	identity.process = process;
	identity.started = StartTime(process);
	return identity;
}

bool
ProcessIdentity::IsRunning() const
{
	// Without a boot or a start time nothing can be told for sure, and
	// recovering a record twice is better than never.
	if (boot.empty() || started == 0 || boot != CurrentBoot())
		return false;
	return StartTime(process) == started;
}
