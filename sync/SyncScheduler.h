// When the running program syncs: once at Start, a few seconds after the
// contacts folder last changed (a save here, a file dropped in), and at a
// fixed period, one sync at a time on a thread of its own, never a
// window's. What a sync does is the function given; the listener hears
// each outcome on the scheduler's thread. It knows nothing of windows.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sync/SyncSummary.h"

class SyncScheduler {
public:
	typedef std::function<bool(SyncSummary*, std::string*)> SyncFunction;
	struct Status {
		int32 runs = 0;
		// Of the last sync that completed; 0 before one did.
		time_t lastSynced = 0;
		// Of the last sync; empty when it completed.
		std::string error;
		SyncSummary summary;
	};
	typedef std::function<void(const Status&)> Listener;

	SyncScheduler(SyncFunction sync, Listener listener, std::string folder,
	    std::chrono::milliseconds debounce = std::chrono::seconds(3),
	    std::chrono::milliseconds period = std::chrono::minutes(15));
	// Waits for a sync under way to end.
	~SyncScheduler();

	SyncScheduler(const SyncScheduler&) = delete;
	SyncScheduler& operator=(const SyncScheduler&) = delete;

	// Starts the thread, which syncs at once.
	bool Start();
	// A sync after the debounce time, unless another request comes first.
	void Request();
	Status CurrentStatus() const;

private:
	typedef std::chrono::steady_clock Clock;

	void Loop();
	void WaitUntil(Clock::time_point due);
	void WatchFolder();
	void Wake();
	void RunSync();

	SyncFunction fSync;
	Listener fListener;
	std::string fFolder;
	std::chrono::milliseconds fDebounce;
	std::chrono::milliseconds fPeriod;
	int fWake = -1;
	int fTimer = -1;
	int fWatch = -1;
	mutable std::mutex fLock;
	bool fStopping = false;
	Clock::time_point fRequested = Clock::time_point::max();
	Status fStatus;
	std::thread fThread;
};
