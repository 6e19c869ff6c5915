/*
 * Pairs a re-entrant lock, kept as an owner and a count, with a message queue and a wake flag,
 * each half under its own mutex. That split lets Post() and WakeUp() go through while a thread
 * holds the looper's lock for a long dispatch. Close() shuts the queue first and the lock second,
 * and wakes the waiters of both so that they see the closed flags.
 */
#include <chrono>

#include <app/LooperPort.h>

namespace {

// system_time() and steady_clock both read CLOCK_MONOTONIC.
std::chrono::steady_clock::time_point
SteadyTime(bigtime_t time)
{
	return std::chrono::steady_clock::time_point(std::chrono::microseconds(time));
}

} // namespace

status_t
LooperPort::Lock(bigtime_t timeout)
{
	thread_id self = find_thread();
	std::unique_lock<std::mutex> lock(fLockMutex);
	// The owner only raises the count; waiting for it to reach 0 would be waiting for itself.
	if (fCount > 0 && fOwner == self) {
		fCount++;
		return B_OK;
	}
	auto free = [this] { return fCount == 0 || fLockClosed; };
	if (timeout == B_INFINITE_TIMEOUT)
		fLockCondition.wait(lock, free);
	else if (!fLockCondition.wait_until(lock, SteadyTime(system_time() + timeout), free))
		return B_TIMED_OUT;
	if (fLockClosed)
		return B_BAD_PORT_ID;
	fOwner = self;
	fCount = 1;
	return B_OK;
}

void
LooperPort::Unlock()
{
	std::lock_guard<std::mutex> lock(fLockMutex);
	// Unlocking a lock one does not hold is a caller's fault; ignore it.
	if (fCount == 0 || fOwner != find_thread())
		return;
	if (--fCount == 0) {
		fOwner = 0;
		fLockCondition.notify_one();
	}
}

int32
LooperPort::UnlockAll()
{
	std::lock_guard<std::mutex> lock(fLockMutex);
	if (fCount == 0 || fOwner != find_thread())
		return 0;
	int32 count = fCount;
	fCount = 0;
	fOwner = 0;
	fLockCondition.notify_one();
	return count;
}

bool
LooperPort::IsLockedByCaller() const
{
	std::lock_guard<std::mutex> lock(fLockMutex);
	return fCount > 0 && fOwner == find_thread();
}

int32
LooperPort::CountLocks() const
{
	std::lock_guard<std::mutex> lock(fLockMutex);
	return fCount;
}

status_t
LooperPort::Post(Queued&& queued)
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	if (fClosed)
		return B_BAD_PORT_ID;
	fQueue.push_back(std::move(queued));
	fQueueCondition.notify_one();
	return B_OK;
}

void
LooperPort::WakeUp()
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	// Kept as a flag, so that a wake-up sent before Wait() begins is not lost; several merge into
	// one.
	fWoken = true;
	fQueueCondition.notify_one();
}

std::vector<LooperPort::Queued>
LooperPort::Wait(bigtime_t deadline)
{
	std::unique_lock<std::mutex> lock(fQueueMutex);
	auto ready = [this] { return !fQueue.empty() || fWoken || fClosed; };
	if (deadline == B_INFINITE_TIMEOUT)
		fQueueCondition.wait(lock, ready);
	else
		fQueueCondition.wait_until(lock, SteadyTime(deadline), ready);
	fWoken = false;
	// Stays empty after a timeout or a bare wake-up, so callers must accept an empty batch.
	std::vector<Queued> batch;
	batch.swap(fQueue);
	return batch;
}

void
LooperPort::Close()
{
	// Declared outside the block, so that the dropped messages are destroyed after both mutexes
	// are released.
	std::vector<Queued> dropped;
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		fClosed = true;
		dropped.swap(fQueue);
		fQueueCondition.notify_all();
	}
	std::lock_guard<std::mutex> lock(fLockMutex);
	fLockClosed = true;
	if (fCount > 0 && fOwner == find_thread()) {
		fCount = 0;
		fOwner = 0;
	}
	fLockCondition.notify_all();
}

bool
LooperPort::IsClosed() const
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	return fClosed;
}
