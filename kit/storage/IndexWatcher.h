// The index's window on the kernel's change notices: watches on folders and
// the events they deliver. It knows nothing of what the watched folders
// hold; turning events into index changes is the index's job.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <support/SupportDefs.h>

struct IndexEvent {
	int32 watch = -1;
	uint32 mask = 0;
	uint32 cookie = 0;
	std::string name;
};

class IndexWatcher {
public:
	IndexWatcher();
	~IndexWatcher();
	IndexWatcher(const IndexWatcher&) = delete;
	IndexWatcher& operator=(const IndexWatcher&) = delete;

	// B_OK when notices are available; otherwise the reason they are not.
	status_t InitCheck() const { return fStatus; }

	// Watches a folder for attribute changes, creation, removal and moves of
	// its entries. B_DEVICE_FULL once the system's watches run out,
	// B_NOT_ALLOWED once the budget is used up.
	status_t AddWatch(const std::string& folder, int32* watch);
	void RemoveWatch(int32 watch);
	// After the kernel dropped a watch on its own (IN_IGNORED).
	void WatchDropped(int32 watch);
	// Watches held now; the kernel hands out the same watch again for a
	// folder it already watches, which does not count twice.
	int32 WatchCount() const;

	// Lets a test run out of watches without touching the system's limit:
	// AddWatch fails with B_DEVICE_FULL after this many successes.
	void SetWatchLimit(int32 limit) { fLimit = limit; }
	// The most watches this watcher takes.
	void SetBudget(int32 budget) { fBudget = budget; }

	// Waits up to timeout (microseconds, B_INFINITE_TIMEOUT for ever) and
	// appends what arrived. B_TIMED_OUT when nothing came, B_INTERRUPTED
	// after Wake().
	status_t Wait(bigtime_t timeout, std::vector<IndexEvent>* events);
	// Appends the events that have arrived, without waiting and without
	// taking a pending wake-up.
	status_t Poll(std::vector<IndexEvent>* events);
	// True when events wait to be read; any thread.
	bool HasEvents() const;
	// Makes a waiting or the next Wait return at once; any thread.
	void Wake() const;

private:
	status_t ReadEvents(std::vector<IndexEvent>* events);
	bool PollFor(bigtime_t timeout, bool* woken);

	int fNotify = -1;
	int fWakeUp = -1;
	status_t fStatus = B_NO_INIT;
	std::atomic<int32> fLimit { -1 };
	std::atomic<int32> fBudget { -1 };
	mutable std::mutex fWatchesLock;
	std::unordered_set<int32> fWatches;
	// Watches being added outside the lock, counted against the limits.
	int32 fAdding = 0;
};
