// The one way a test waits: for a condition, with a deadline that fails the
// test instead of a sleep that only makes a slow machine fail. The deadline
// only costs time when the condition never comes, so it is generous; a
// loaded machine with two cores still meets it.
#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kWaitTimeout = 30s;

// Checks the condition until it holds (true) or the time is up (false),
// quickly at first and less often the longer it takes, so a condition that
// starts a process or takes a lock is not checked in a busy loop.
bool WaitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWaitTimeout);

// For a check that something does not happen, where no later event can be
// waited for instead: gives it the time to happen (absence cannot be waited
// for) and says whether the condition stayed false throughout. A correct
// program passes it however loaded the machine is.
bool StaysFalse(const std::function<bool()>& condition, std::chrono::milliseconds window);
