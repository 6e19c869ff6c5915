#include "sync/SyncScheduler.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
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
	if (fWake >= 0)
		close(fWake);
}

bool
SyncScheduler::Start()
{
	fWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (fWake < 0)
		return false;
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
		// To the nanosecond, so that a sync starts when it is due, not a
		// millisecond or two later.
		int64_t wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
		wait = std::min<int64_t>(wait, int64_t(24) * 3600 * 1000000000);
		struct timespec timeout = { time_t(wait / 1000000000), long(wait % 1000000000) };
		struct pollfd fds[2] = { { fWake, POLLIN, 0 }, { fWatch, POLLIN, 0 } };
		ppoll(fds, fWatch >= 0 ? 2 : 1, &timeout, nullptr);
		uint64_t count;
		if (read(fWake, &count, sizeof(count)) < 0) {
			// Nothing to clear: woken by the folder or the time.
		}
		WatchFolder();
	}
}
