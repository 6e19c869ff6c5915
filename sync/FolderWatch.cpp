/*
 * Collects the names of changed files through one inotify watch that lives from one Look to the
 * next. The first Look sets the watch up, and later ones drain its events without blocking; when
 * the watch is lost, Look closes it and the call after that starts anew. After a false the names
 * are incomplete, so the caller has to list the folder itself.
 */
#include "sync/FolderWatch.h"

#include <cerrno>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE
    | IN_CREATE | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
// Events after which the watch no longer covers the folder.
constexpr uint32_t kLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF;

// The file a name stands for: itself, or the file of a companion.
std::string
FileOf(const std::string& name)
{
	static const std::string kSuffix = ".zem-attrs";
	// ".Ann.zem-attrs" has 14 characters and the suffix 10, so 3 are taken from the second on:
	// "Ann". A bare "..zem-attrs" leaves no name and stays as it is.
	if (name.size() > kSuffix.size() + 1 && name[0] == '.'
	    && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
		return name.substr(1, name.size() - kSuffix.size() - 1);
	return name;
}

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
FolderWatch::Look(std::set<std::string>* changed)
{
	changed->clear();
	if (fDescriptor < 0) {
		fDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (fDescriptor >= 0 && inotify_add_watch(fDescriptor, fFolder.c_str(), kEvents) < 0)
			Close();
		return false;
	}
	alignas(struct inotify_event) char buffer[4096];
	while (true) {
		ssize_t got = read(fDescriptor, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		for (ssize_t at = 0; at < got;) {
			auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
			if ((event->mask & kLost) != 0) {
				// Watched afresh from the next look on.
				Close();
				return false;
			}
			if (event->len > 0)
				changed->insert(FileOf(event->name));
			// len includes the padding after the name, so this lands on the next event.
			at += ssize_t(sizeof(struct inotify_event) + event->len);
		}
	}
	return true;
}
