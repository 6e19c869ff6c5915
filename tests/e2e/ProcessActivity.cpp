#include "ProcessActivity.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

	// The state letter follows the name, which may hold spaces and
	// brackets, so it is found after the last ')'.
	char ThreadState(const std::string& folder)
	{
		std::ifstream in(folder + "/stat");
		std::string line;
		std::getline(in, line);
		size_t close = line.rfind(')');
		if (close == std::string::npos || close + 2 >= line.size())
			return '?';
		return line[close + 2];
	}

	// The third figure of schedstat counts the times the thread was run.
	uint64 RunCount(const std::string& folder)
	{
		std::ifstream in(folder + "/schedstat");
		uint64 runTime = 0;
		uint64 waitTime = 0;
		uint64 runs = 0;
		in >> runTime >> waitTime >> runs;
		return runs;
	}

} // namespace

ProcessActivity
ProcessActivity::Of(pid_t pid)
{
	ProcessActivity activity;
	std::error_code error;
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
		std::string folder = entry.path().string();
		Thread thread;
		thread.state = ThreadState(folder);
		thread.runs = RunCount(folder);
		// A thread that ended between the listing and the reading.
		if (thread.state == '?')
			continue;
		activity.fThreads[pid_t(std::stol(entry.path().filename().string()))] = thread;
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
