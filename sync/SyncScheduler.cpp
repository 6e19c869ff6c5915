#include "sync/SyncScheduler.h"

#include <algorithm>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <storage/FindDirectory.h>

namespace {

constexpr uint32_t kFolderEvents
    = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

} // namespace

SyncScheduler::SyncScheduler(SyncFunction sync, Listener listener, std::string folder,
    std::chrono::milliseconds debounce, std::chrono::milliseconds period)
    : fSync(std::move(sync))
    , fListener(std::move(listener))
    , fFolder(std::move(folder))
    , fDebounce(debounce)
    , fPeriod(period)
{ }

SyncScheduler::~SyncScheduler()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fStopping = true;
	}
	Wake();
	if (fThread.joinable())
		fThread.join();
	if (fWatch >= 0)
		close(fWatch);
	if (fTimer >= 0)
		close(fTimer);
	if (fWake >= 0)
		close(fWake);
}

bool
SyncScheduler::Start()
{
	fWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (fWake < 0)
		return false;
	// steady_clock is CLOCK_MONOTONIC, which the timer counts in.
	fTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
	fWatch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	fThread = std::thread([this] { Loop(); });
	return true;
}

void
SyncScheduler::Wake()
{
	if (fWake < 0)
		return;
	uint64_t one = 1;
	if (write(fWake, &one, sizeof(one)) < 0) {
		// A counter already at its limit wakes the loop all the same.
	}
}

void
SyncScheduler::Request()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fRequested = Clock::now() + fDebounce;
	}
	Wake();
}

SyncScheduler::Status
SyncScheduler::CurrentStatus() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fStatus;
}

void
SyncScheduler::WatchFolder()
{
	char buffer[4096];
	bool changed = false;
	while (fWatch >= 0 && read(fWatch, buffer, sizeof(buffer)) > 0)
		changed = true;
	if (!changed)
		return;
	std::lock_guard<std::mutex> lock(fLock);
	fRequested = Clock::now() + fDebounce;
}

void
SyncScheduler::RunSync()
{
	SyncSummary summary;
	std::string problem;
	bool synced = fSync(&summary, &problem);
	Status status;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fStatus.runs++;
		fStatus.summary = summary;
		fStatus.error = synced ? std::string() : problem;
		if (synced)
			fStatus.lastSynced = time(nullptr);
		status = fStatus;
	}
	// What the sync itself wrote in the folder asks for one more sync,
	// which finds nothing to do; a save made meanwhile is not missed.
	fListener(status);
}

// Until due, or until woken or the folder changes. A timer rather than a
// poll timeout: the kernel lets a poll of three seconds end 3 ms late.
void
SyncScheduler::WaitUntil(Clock::time_point due)
{
	int64_t at
	    = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
	at = std::min<int64_t>(at, std::numeric_limits<int64_t>::max() / 2);
	struct itimerspec timer = {};
	timer.it_value = { time_t(at / 1000000000), long(at % 1000000000) };
	bool timed = fTimer >= 0 && timerfd_settime(fTimer, TFD_TIMER_ABSTIME, &timer, nullptr) == 0;
	struct pollfd fds[3] = { { fWake, POLLIN, 0 }, { fTimer, POLLIN, 0 }, { fWatch, POLLIN, 0 } };
	int64_t left
	    = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
	poll(fds, fWatch >= 0 ? 3 : 2, timed ? -1 : int(std::clamp<int64_t>(left + 1, 0, 86400000)));
	// Both cleared, whichever woke the loop (the other has nothing).
	for (int fd : { fWake, fTimer }) {
		uint64_t count;
		if (fd >= 0 && read(fd, &count, sizeof(count)) < 0) {
			// Nothing to clear.
		}
	}
}

void
SyncScheduler::Loop()
{
	// The folder is made here, off the caller's thread, so that it can be
	// watched before the first sync fills it.
	if (fWatch >= 0 && !fFolder.empty() && create_directory(fFolder.c_str(), 0777) == B_OK)
		inotify_add_watch(fWatch, fFolder.c_str(), kFolderEvents);
	Clock::time_point periodic = Clock::now();
	while (true) {
		Clock::time_point due;
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (fStopping)
				return;
			due = std::min(fRequested, periodic);
		}
		Clock::time_point now = Clock::now();
		if (due <= now) {
			{
				std::lock_guard<std::mutex> lock(fLock);
				fRequested = Clock::time_point::max();
			}
			RunSync();
			periodic = Clock::now() + fPeriod;
			continue;
		}
		WaitUntil(due);
		WatchFolder();
	}
}
