#include "sync/FolderWatch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE
    | IN_CREATE | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
// Events after which the watch no longer covers the folder.
constexpr uint32_t kLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::FolderWatch(std::string folder)
    : fFolder(std::move(folder))
{ }

FolderWatch::~FolderWatch() { Close(); }

void
FolderWatch::Close()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
}

bool
FolderWatch::Unchanged()
{
	if (fDescriptor < 0) {
		fDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (fDescriptor >= 0 && inotify_add_watch(fDescriptor, fFolder.c_str(), kEvents) < 0)
			Close();
		return false;
	}
	alignas(struct inotify_event) char buffer[4096];
	bool changed = false;
	while (true) {
		ssize_t got = read(fDescriptor, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		changed = true;
		for (ssize_t at = 0; at < got;) {
			auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
			if ((event->mask & kLost) != 0) {
				// Watched afresh from the next look on.
				Close();
				return false;
			}
			at += ssize_t(sizeof(struct inotify_event) + event->len);
		}
	}
	return !changed;
}
