// Helpers for loop tests: a handler and a looper that record what reaches
// them. The reaper and waiting with a deadline are the common ones.
#pragma once

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

#include <app/Handler.h>
#include <app/Looper.h>
#include <app/Message.h>

#include "common/TestReaper.h"
#include "common/Wait.h"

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
