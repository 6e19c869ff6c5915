/*
 * Starts a watchdog thread that waits until the destructor sets fDone or the time runs out, and in
 * the latter case aborts the process.
 */
#include "TestReaper.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string
CurrentTestName()
{
	const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
	if (info == nullptr)
		return "the test";
	return std::string(info->test_suite_name()) + "." + info->name();
}

} // namespace

TestReaper::TestReaper(int seconds, const char* what)
{
	std::string name = what != nullptr ? std::string(what) : CurrentTestName();
	fThread = std::thread([this, seconds, name] {
		std::unique_lock<std::mutex> lock(fLock);
		// The predicate ignores spurious wakeups and catches an fDone set before the wait began.
		if (fCondition.wait_for(lock, std::chrono::seconds(seconds), [this] { return fDone; }))
			return;
		fprintf(stderr, "reaper: %s did not finish within %d s\n", name.c_str(), seconds);
		fflush(stderr);
		std::abort();
	});
}

TestReaper::~TestReaper()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fDone = true;
	}
	fCondition.notify_all();
	// Destroying a joinable std::thread would terminate the program.
	fThread.join();
}
