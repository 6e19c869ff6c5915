#include "Wait.h"

#include <algorithm>
#include <thread>

bool
WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
	constexpr std::chrono::microseconds kFirstPause = 100us;
	constexpr std::chrono::microseconds kLongestPause = 10ms;
	auto deadline = std::chrono::steady_clock::now() + timeout;
	std::chrono::microseconds pause = kFirstPause;
	while (!condition()) {
		// Tested after the condition, so even a zero timeout checks it once.
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(pause);
		// Doubles from 100 us: 200, 400 and so on to 6400, then 10 ms, because 12800 exceeds the
		// cap.
		pause = std::min(pause * 2, kLongestPause);
	}
	return true;
}

bool
StaysFalse(const std::function<bool()>& condition, std::chrono::milliseconds window)
{
	return !WaitUntil(condition, window);
}
