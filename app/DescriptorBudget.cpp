/*
 * Sets the process's soft descriptor limit against the descriptors it has open. Free does the sum
 * on every call and keeps no state.
 */
#include "app/DescriptorBudget.h"

#include <climits>
#include <dirent.h>
#include <sys/resource.h>

namespace {

constexpr int32 kUncounted = INT32_MAX;

// The open descriptors, counted in /proc, without the one the count uses.
int32
OpenDescriptors()
{
	DIR* folder = opendir("/proc/self/fd");
	if (folder == nullptr)
		return -1;
	int32 count = 0;
	while (dirent* entry = readdir(folder)) {
		if (entry->d_name[0] != '.')
			count++;
	}
	closedir(folder);
	// The folder being read is listed too: 11 entries mean 10 open.
	return count - 1;
}

} // namespace

void
DescriptorBudget::RaiseLimit()
{
	rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
		return;
	limit.rlim_cur = limit.rlim_max;
	setrlimit(RLIMIT_NOFILE, &limit);
}

int32
DescriptorBudget::Free()
{
	rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
	    || limit.rlim_cur > rlim_t(kUncounted))
		return kUncounted;
	int32 open = OpenDescriptors();
	if (open < 0)
		return kUncounted;
	// Below zero if the limit was lowered under the open count; CanKeepAnother then says no.
	return int32(limit.rlim_cur) - open;
}
