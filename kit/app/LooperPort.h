// The part of a looper that must outlive it: its re-entrant lock and its
// queue. Messengers and posters hold it by shared_ptr, so a looper that is
// deleted while another thread waits for its lock or posts to it leaves
// them a closed port instead of freed memory.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include <app/LooperTarget.h>
#include <app/Message.h>
#include <support/OS.h>

class LooperPort {
public:
	struct Queued {
		BMessage message;
		// -1: the target says which handler takes it.
		int32 handlerToken = -1;
		LooperTarget target = LooperTarget::kLooper;
	};

	// The lock. Lock fails once the port is closed, also for a thread that
	// was waiting when it closed.
	status_t Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
	void Unlock();
	// Gives up every level the calling thread holds and says how many.
	int32 UnlockAll();
	bool IsLockedByCaller() const;
	int32 CountLocks() const;

	// The queue. Post never blocks; it fails with B_BAD_PORT_ID once closed.
	status_t Post(Queued&& queued);
	void WakeUp();
	// Waits until a message is queued, WakeUp was called, the port closed
	// or the absolute deadline (system_time() clock) passed; takes the queue.
	std::vector<Queued> Wait(bigtime_t deadline);

	// Closes the port: no more posts, waiting lockers fail. The caller's own
	// lock levels are given up.
	void Close();
	bool IsClosed() const;

private:
	mutable std::mutex fLockMutex;
	std::condition_variable fLockCondition;
	thread_id fOwner = 0;
	int32 fCount = 0;
	bool fLockClosed = false;

	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueCondition;
	std::vector<Queued> fQueue;
	bool fWoken = false;
	bool fClosed = false;
};
