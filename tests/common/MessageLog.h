// Messages kept for a test as a window or looper receives them, safe to
// read from the test's thread, with a wait for those still to come.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include <app/Message.h>

#include "common/Wait.h"

class MessageLog {
public:
	void Add(const BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fCondition.notify_all();
	}

	// How many messages with the code arrived, waiting for at least
	// `atLeast` of them. To see that one did not come, settle the window
	// (or Sync the recorder) first and ask with atLeast 0.
	int32 Count(uint32 what, int32 atLeast = 0)
	{
		std::unique_lock<std::mutex> lock(fLock);
		auto count = [&] {
			int32 n = 0;
			for (const BMessage& message : fMessages)
				n += message.what == what ? 1 : 0;
			return n;
		};
		fCondition.wait_for(lock, kWaitTimeout, [&] { return count() >= atLeast; });
		return count();
	}

	BMessage Last(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (auto it = fMessages.rbegin(); it != fMessages.rend(); ++it)
			if (it->what == what)
				return *it;
		return BMessage();
	}

	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fMessages;
};
