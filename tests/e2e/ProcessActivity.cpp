#include "ProcessActivity.h"

#include <filesystem>
#include <sstream>

namespace e2e {

ProcessActivity
ProcessActivity::Of(pid_t pid)
{
	ProcessActivity activity;
	std::error_code error;
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
		pid_t id = pid_t(std::stol(entry.path().filename().string()));
		ThreadState thread = ThreadState::Of(id, pid);
		// A thread that ended between the listing and the reading.
		if (thread.state != '?')
			activity.fThreads[id] = thread;
	}
	return activity;
}

bool
ProcessActivity::Asleep() const
{
	for (const auto& [id, thread] : fThreads) {
		// Sleeping, or a zombie whose process is ending.
		if (thread.state != 'S' && thread.state != 'Z')
			return false;
	}
	return true;
}

std::string
ProcessActivity::Describe() const
{
	std::ostringstream text;
	for (const auto& [id, thread] : fThreads)
		text << "  thread " << id << " " << thread.state << " run " << thread.runs << " times\n";
	return text.str();
}

} // namespace e2e
