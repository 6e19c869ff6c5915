/*
 * Wraps Linux clock, sleep and thread-id calls, counting time in microseconds.
 */
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

#include <support/OS.h>

bigtime_t
system_time()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return bigtime_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void
snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return;
	timespec ts { time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000 };
	// A signal leaves the unslept time in ts, so the next pass sleeps only that.
	while (nanosleep(&ts, &ts) != 0) { }
}

thread_id
find_thread(const char*)
{
	// Whatever name is given is ignored.
	return thread_id(syscall(SYS_gettid));
}
