/*
 * Turns raw inotify records into IndexEvent values and tracks the watches held so that two
 * ceilings can be enforced. AddWatch reserves a slot, asks the kernel, then records the
 * descriptor. Wait sleeps in PollFor on the inotify queue and on an eventfd that Wake writes to,
 * then ReadEvents drains the queue; Poll drains it directly.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <storage/IndexWatcher.h>
#include <support/OS.h>

namespace {

// Writes to a file's contents raise no event, as IN_MODIFY is not asked for.
constexpr uint32 kWatchMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

} // namespace

IndexWatcher::IndexWatcher()
{
	// Non-blocking, because ReadEvents reads until EAGAIN; a blocking read would hang once the
	// queue is empty.
	fNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fNotify < 0) {
		fStatus = BStatusFromErrno(errno);
		return;
	}
	fWakeUp = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	fStatus = fWakeUp >= 0 ? B_OK : BStatusFromErrno(errno);
}

IndexWatcher::~IndexWatcher()
{
	if (fNotify >= 0)
		close(fNotify);
	if (fWakeUp >= 0)
		close(fWakeUp);
}

status_t
IndexWatcher::AddWatch(const std::string& folder, int32* watch)
{
	if (fStatus != B_OK)
		return fStatus;
	// A slot is taken under the lock, so that walk threads adding at once
	// cannot overshoot the limits, and the kernel is asked outside it: a
	// watch costs a look at every entry of the folder.
	{
		std::lock_guard<std::mutex> lock(fWatchesLock);
		// Adds in flight count too: with a limit of 10, 8 watches held and 2 being added, another
		// caller is refused. A negative limit or budget means no ceiling.
		int32 held = int32(fWatches.size()) + fAdding;
		int32 limit = fLimit.load();
		if (limit >= 0 && held >= limit)
			return B_DEVICE_FULL;
		int32 budget = fBudget.load();
		if (budget >= 0 && held >= budget)
			return B_NOT_ALLOWED;
		fAdding++;
	}
	int result = inotify_add_watch(fNotify, folder.c_str(), kWatchMask);
	int error = errno;
	std::lock_guard<std::mutex> lock(fWatchesLock);
	// Given back on failure as well, or each failed add would use up a slot for good.
	fAdding--;
	if (result < 0)
		return BStatusFromErrno(error);
	fWatches.insert(result);
	*watch = result;
	return B_OK;
}

void
IndexWatcher::RemoveWatch(int32 watch)
{
	if (fNotify >= 0)
		inotify_rm_watch(fNotify, watch);
	WatchDropped(watch);
}

void
IndexWatcher::WatchDropped(int32 watch)
{
	std::lock_guard<std::mutex> lock(fWatchesLock);
	fWatches.erase(watch);
}

int32
IndexWatcher::WatchCount() const
{
	std::lock_guard<std::mutex> lock(fWatchesLock);
	return int32(fWatches.size());
}

status_t
IndexWatcher::Wait(bigtime_t timeout, std::vector<IndexEvent>* events)
{
	if (fStatus != B_OK) {
		// Without notices there is nothing to wait for but the wake-up.
		if (fWakeUp < 0)
			return fStatus;
	}
	bool woken = false;
	if (!PollFor(timeout, &woken))
		return woken ? B_INTERRUPTED : B_TIMED_OUT;
	return ReadEvents(events);
}

status_t
IndexWatcher::Poll(std::vector<IndexEvent>* events)
{
	return fStatus == B_OK ? ReadEvents(events) : fStatus;
}

bool
IndexWatcher::HasEvents() const
{
	if (fStatus != B_OK)
		return false;
	struct pollfd watched = { fNotify, POLLIN, 0 };
	return poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0;
}

void
IndexWatcher::Wake() const
{
	uint64 one = 1;
	if (fWakeUp >= 0 && write(fWakeUp, &one, sizeof(one)) < 0) {
		// The counter is full, so a wake-up is pending anyway.
	}
}

bool
IndexWatcher::PollFor(bigtime_t timeout, bool* woken)
{
	struct pollfd fds[2] = { { fWakeUp, POLLIN, 0 }, { fNotify, POLLIN, 0 } };
	nfds_t count = fNotify >= 0 ? 2 : 1;
	// Rounded up so that a short wait does not become a busy poll: 1 microsecond gives 1
	// millisecond, 1500 give 2.
	int milliseconds = timeout == B_INFINITE_TIMEOUT
	    ? -1
	    : int(std::min<bigtime_t>((timeout + 999) / 1000, INT_MAX));
	int ready = poll(fds, count, milliseconds);
	if (ready <= 0)
		return false;
	if ((fds[0].revents & POLLIN) != 0) {
		uint64 value;
		// Reading resets the eventfd to zero, so several Wake calls made before this end one wait.
		if (read(fWakeUp, &value, sizeof(value)) > 0)
			*woken = true;
	}
	return count == 2 && (fds[1].revents & POLLIN) != 0;
}

status_t
IndexWatcher::ReadEvents(std::vector<IndexEvent>* events)
{
	alignas(struct inotify_event) char buffer[64 * 1024];
	for (;;) {
		ssize_t size = read(fNotify, buffer, sizeof(buffer));
		if (size < 0 && errno == EINTR)
			continue;
		if (size < 0)
			return errno == EAGAIN ? B_OK : BStatusFromErrno(errno);
		for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= size;) {
			const auto* raw = reinterpret_cast<const struct inotify_event*>(buffer + offset);
			IndexEvent event;
			event.watch = raw->wd;
			event.mask = raw->mask;
			event.cookie = raw->cookie;
			// len includes NUL padding: a.txt may come with len 16, of which strnlen keeps 5. The
			// offset still moves by the 16-byte header plus all 16.
			if (raw->len > 0)
				event.name.assign(raw->name, strnlen(raw->name, raw->len));
			events->push_back(std::move(event));
			offset += ssize_t(sizeof(inotify_event)) + raw->len;
		}
	}
}
