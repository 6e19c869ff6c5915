// Time and threads as the kits see them.
#pragma once

#include <support/SupportDefs.h>

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Microseconds on a monotonic clock.
bigtime_t system_time();

// Sleep for the given microseconds.
void snooze(bigtime_t microseconds);

typedef int32 thread_id;

// A small number naming the calling thread (the kernel's thread id).
thread_id find_thread(const char* name = nullptr);
