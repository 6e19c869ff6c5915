/*
 * Spawns a program and reads its figures from /proc while it runs. Start sets fPid, from which the
 * live readers build their paths; Stop and Wait reap the process and set fPid back to -1. Live
 * figures must therefore be read before either of them.
 */
#include "Child.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Child::~Child() { Stop(); }

bool
Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& variables)
{
	std::vector<std::string> environment;
	for (char** variable = environ; *variable != nullptr; variable++) {
		std::string entry = *variable;
		bool replaced = false;
		// Names are compared with their '=' included, so a given HOME=/b replaces HOME=/a but
		// leaves HOMEPATH=/c alone.
		for (const std::string& set : variables)
			replaced |= entry.substr(0, entry.find('=') + 1) == set.substr(0, set.find('=') + 1);
		if (!replaced)
			environment.push_back(entry);
	}
	for (const std::string& set : variables)
		environment.push_back(set);
	std::vector<char*> args;
	for (const std::string& word : argv)
		args.push_back(const_cast<char*>(word.c_str()));
	args.push_back(nullptr);
	std::vector<char*> env;
	// The pointers lead into the strings of environment, so it must be complete by now: a later
	// push_back could move them.
	for (std::string& entry : environment)
		env.push_back(entry.data());
	env.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	int status = posix_spawnp(&fPid, args[0], &actions, nullptr, args.data(), env.data());
	posix_spawn_file_actions_destroy(&actions);
	// The call returns an error number, and fPid has no defined value after a failure.
	if (status != 0)
		fPid = -1;
	return fPid > 0;
}

long long
Child::PeakRssKiB() const
{
	std::ifstream status("/proc/" + std::to_string(fPid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		// atoll skips the blanks after the colon and stops at the unit. A process that has ended
		// but is not reaped has no such line, which gives -1.
		if (line.rfind("VmHWM:", 0) == 0)
			return atoll(line.c_str() + 6);
	}
	return -1;
}

long long
Child::LiveCpuNs() const
{
	std::map<int, Thread> threads = Threads();
	if (threads.empty())
		return -1;
	long long total = 0;
	// A thread that ends takes its share out of this sum, so the total can fall between two calls.
	for (const auto& [id, thread] : threads)
		total += thread.cpuNs;
	return total;
}

std::map<int, Child::Thread>
Child::Threads() const
{
	std::map<int, Thread> threads;
	std::string folder = "/proc/" + std::to_string(fPid) + "/task";
	DIR* tasks = opendir(folder.c_str());
	if (tasks == nullptr)
		return threads;
	while (const struct dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.')
			continue;
		std::string path = folder + "/" + task->d_name;
		Thread& thread = threads[atoi(task->d_name)];
		// The first number is the time on the CPU; it stays 0 when the thread ended after being
		// listed.
		std::ifstream(path + "/schedstat") >> thread.cpuNs;
		std::ifstream status(path + "/status");
		std::string line;
		while (std::getline(status, line)) {
			// Both the voluntary and the nonvoluntary line match the second test: 12 and 3 add up
			// to 15.
			if (line.rfind("Name:\t", 0) == 0)
				thread.name = line.substr(6);
			else if (line.find("ctxt_switches:") != std::string::npos)
				thread.switches += atoll(line.c_str() + line.find(':') + 1);
		}
	}
	closedir(tasks);
	return threads;
}

int
Child::InotifyWatches() const
{
	std::string folder = "/proc/" + std::to_string(fPid) + "/fdinfo";
	DIR* fds = opendir(folder.c_str());
	if (fds == nullptr)
		return -1;
	int watches = 0;
	while (const struct dirent* fd = readdir(fds)) {
		std::ifstream info(folder + "/" + fd->d_name);
		std::string line;
		while (std::getline(info, line))
			watches += line.rfind("inotify wd:", 0) == 0 ? 1 : 0;
	}
	closedir(fds);
	return watches;
}

long long
Child::Stop()
{
	if (fPid <= 0)
		return -1;
	kill(fPid, SIGKILL);
	int status;
	struct rusage usage;
	// Reaping yields the usage of the whole process, ended threads included, which LiveCpuNs
	// cannot see.
	wait4(fPid, &status, 0, &usage);
	fPid = -1;
	return (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
	    + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

int
Child::Wait()
{
	if (fPid <= 0)
		return -1;
	int status = 0;
	waitpid(fPid, &status, 0);
	// Once reaped, the id may be given to another process, which the destructor's Stop must not
	// kill.
	fPid = -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
