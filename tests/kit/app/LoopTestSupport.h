// Helpers for loop tests: a reaper that ends a hung test, waiting with a
// deadline, and a handler that records what reaches it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include <app/Handler.h>
#include <app/Looper.h>
#include <app/Message.h>

// Aborts the whole test program if the test has not finished in time, so a
// deadlock fails loudly instead of hanging the run.
class Reaper {
public:
	explicit Reaper(int seconds = 20)
	{
		fThread = std::thread([this, seconds] {
			std::unique_lock<std::mutex> lock(fLock);
			if (!fCondition.wait_for(
			        lock, std::chrono::seconds(seconds), [this] { return fDone; })) {
				fprintf(stderr, "reaper: %s did not finish in %d s\n",
				    testing::UnitTest::GetInstance()->current_test_info()->name(), seconds);
				abort();
			}
		});
	}
	~Reaper()
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fDone = true;
		}
		fCondition.notify_all();
		fThread.join();
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	bool fDone = false;
	std::thread fThread;
};

// Polls a condition until it holds or the time is up.
inline bool
WaitUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// What a handler saw, kept outside it so that it survives the handler.
struct Record {
	std::mutex lock;
	std::vector<BMessage> messages;

	void Add(const BMessage& message)
	{
		std::lock_guard<std::mutex> guard(lock);
		messages.push_back(message);
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> guard(lock);
		return messages.size();
	}
	std::vector<BMessage> Copy()
	{
		std::lock_guard<std::mutex> guard(lock);
		return messages;
	}
	bool Has(uint32 what)
	{
		std::lock_guard<std::mutex> guard(lock);
		for (const BMessage& message : messages) {
			if (message.what == what)
				return true;
		}
		return false;
	}
};

class RecordingHandler : public BHandler {
public:
	RecordingHandler(const char* name, Record* record)
	    : BHandler(name)
	    , fRecord(record)
	{ }
	void MessageReceived(BMessage* message) override
	{
		BMessage copy(*message);
		copy.AddString("_handler", Name());
		fRecord->Add(copy);
	}

private:
	Record* fRecord;
};

// A looper that records its own messages and can run a hook on each.
class RecordingLooper : public BLooper {
public:
	RecordingLooper(const char* name, Record* record, std::atomic<bool>* deleted = nullptr)
	    : BLooper(name)
	    , fRecord(record)
	    , fDeleted(deleted)
	{ }
	~RecordingLooper() override
	{
		if (fDeleted != nullptr)
			*fDeleted = true;
	}
	void MessageReceived(BMessage* message) override
	{
		if (fHook)
			fHook(this, message);
		BMessage copy(*message);
		copy.AddString("_handler", Name());
		fRecord->Add(copy);
	}
	bool QuitRequested() override { return fAgree; }

	// Set before Run; called in the loop's thread.
	std::function<void(BLooper*, BMessage*)> fHook;
	std::atomic<bool> fAgree { true };

private:
	Record* fRecord;
	std::atomic<bool>* fDeleted;
};
