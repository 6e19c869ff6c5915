// What a thread is doing, read from /proc: whether it is blocked in the
// kernel, and how often it has been given the processor. With these a test
// waits until another thread has reached a wait (a lock it cannot take, a
// queue with nothing in it) instead of sleeping and hoping it has.
#pragma once

#include <sys/types.h>

#include <support/SupportDefs.h>

struct ThreadState {
	// As /proc shows it: 'S' asleep, 'R' running or ready, 'Z' ended with
	// its process, '?' gone.
	char state = '?';
	uint64 runs = 0;

	bool Asleep() const { return state == 'S'; }
	bool operator==(const ThreadState& other) const = default;

	// A thread of this process unless another process is named.
	static ThreadState Of(pid_t thread, pid_t process = 0);
};

// Waits until the thread (of this process) has run more than `runs` times
// and sleeps again: it has woken for what was just sent to it and reached
// its next wait.
bool WaitUntilAsleepAfter(pid_t thread, uint64 runs);
// Waits until the thread (of this process) sleeps.
bool WaitUntilAsleep(pid_t thread);
