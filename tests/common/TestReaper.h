// Ends a test that hangs instead of letting it block the run: aborts the
// whole test program, naming the test, if the reaper still lives after the
// given time. Every loop or thread test keeps one for its whole body.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TestReaper {
public:
	explicit TestReaper(int seconds = 60, const char* what = nullptr);
	~TestReaper();

	TestReaper(const TestReaper&) = delete;
	TestReaper& operator=(const TestReaper&) = delete;

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	bool fDone = false;
	std::thread fThread;
};
