/*
 * Starts programs with posix_spawnp in two ways. Start leaves one running in its own process group
 * with its output in a log file, and Stop ends that group and reaps the child. Run waits for the
 * program: it collects both outputs through pipes until they close or the deadline passes, then
 * reaps the child and reports its exit status. Both take the complete environment of the child,
 * which EnvironmentWith builds from the one of this process.
 */
#include "sync/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The result points into the strings of words, so words must outlive it unchanged. The closing
// null marks the end of the list for posix_spawnp: two words give three pointers.
std::vector<char*>
Pointers(const std::vector<std::string>& words)
{
	std::vector<char*> pointers;
	for (const std::string& word : words)
		pointers.push_back(const_cast<char*>(word.c_str()));
	pointers.push_back(nullptr);
	return pointers;
}

// Drains both pipes until they close or the deadline passes.
bool
Drain(int out, int errors, ChildResult* result, std::chrono::steady_clock::time_point deadline)
{
	// Both pipes are watched together, since a child blocks once a pipe nobody reads is full.
	struct pollfd fds[2] = { { out, POLLIN, 0 }, { errors, POLLIN, 0 } };
	int open = 2;
	while (open > 0) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    deadline - std::chrono::steady_clock::now());
		// Whole milliseconds only, so 0.9 ms left counts as 0. Leaving here also keeps a negative
		// timeout from poll, which would wait without end.
		if (left.count() <= 0)
			return false;
		int ready = poll(fds, 2, int(left.count()));
		if (ready < 0 && errno == EINTR)
			continue;
		for (int at = 0; at < 2; at++) {
			if (fds[at].fd < 0 || fds[at].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(fds[at].fd, buffer, sizeof(buffer));
			if (got > 0) {
				(at == 0 ? result->out : result->errors).append(buffer, size_t(got));
				continue;
			}
			// End of file or a read error retires this pipe; poll skips entries with a negative
			// descriptor.
			fds[at].fd = -1;
			open--;
		}
	}
	return true;
}

} // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool
ChildProcess::Start(const std::vector<std::string>& argv,
    const std::vector<std::string>& environment, const std::string& logPath)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(
	    &actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
	// Must follow the open of the log, as it copies whatever standard output is at that moment.
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
	// Group 0 means a new group whose id is the child's own pid, which is what lets Stop signal
	// -fPid.
	posix_spawnattr_setpgroup(&attributes, 0);
	std::vector<char*> args = Pointers(argv);
	std::vector<char*> env = Pointers(environment);
	int error = posix_spawnp(&fPid, args[0], &actions, &attributes, args.data(), env.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	if (error != 0)
		fPid = -1;
	return error == 0;
}

void
ChildProcess::Stop()
{
	// Makes a second Stop harmless, and keeps -1 from being negated into pid 1.
	if (fPid <= 0)
		return;
	// A negative pid addresses the whole group, so helpers the child started get the signal too.
	kill(-fPid, SIGTERM);
	int status = 0;
	while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) { }
	// The child itself is reaped by now; this ends members of its group that outlived it.
	kill(-fPid, SIGKILL);
	fPid = -1;
}

ChildResult
ChildProcess::Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    std::chrono::seconds deadline)
{
	ChildResult result;
	int out[2], errors[2];
	// Close-on-exec keeps these descriptors out of the spawned program; the copies made by dup2
	// lack the flag and stay open as its outputs.
	if (pipe2(out, O_CLOEXEC) != 0)
		return result;
	if (pipe2(errors, O_CLOEXEC) != 0) {
		close(out[0]);
		close(out[1]);
		return result;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
	std::vector<char*> args = Pointers(argv);
	std::vector<char*> env = Pointers(environment);
	pid_t pid = -1;
	int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
	posix_spawn_file_actions_destroy(&actions);
	// While this process held a write end, the pipes would never report end of file and Drain
	// would run to the deadline.
	close(out[1]);
	close(errors[1]);
	if (error == 0
	    && !Drain(out[0], errors[0], &result, std::chrono::steady_clock::now() + deadline))
		kill(pid, SIGKILL);
	close(out[0]);
	close(errors[0]);
	int status = 0;
	// Exit code 3 gives 3; a child ended by a signal, as by the kill above, gives -1, the same as
	// one that never started.
	if (error == 0 && waitpid(pid, &status, 0) == pid)
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

std::vector<std::string>
ChildProcess::EnvironmentWith(const std::vector<std::string>& entries)
{
	std::vector<std::string> environment;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		std::string name = text.substr(0, text.find('='));
		// DISPLAY is never inherited, though an entry given by the caller can still set it.
		bool replaced = name == "DISPLAY";
		for (const std::string& given : entries)
			replaced = replaced || given.substr(0, given.find('=')) == name;
		if (!replaced)
			environment.push_back(text);
	}
	environment.insert(environment.end(), entries.begin(), entries.end());
	return environment;
}

bool
ChildProcess::Installed(const std::string& program)
{
	const char* path = std::getenv("PATH");
	std::string folders = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	// For "/a:/b" the first pass takes "/a" and moves start to 3. The second finds no colon, and
	// substr cuts the oversized length at the end, giving "/b".
	while (start <= folders.size()) {
		size_t colon = folders.find(':', start);
		std::string folder = folders.substr(start, colon - start);
		if (access((folder + "/" + program).c_str(), X_OK) == 0)
			return true;
		if (colon == std::string::npos)
			break;
		start = colon + 1;
	}
	return false;
}
