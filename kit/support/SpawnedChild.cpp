/*
 * Spawns a program with its output on a pipe and its signal state reset, and later reaps it. Start
 * prepares the argument array, the pipes, the file actions and the attributes, and hands over the
 * caller's pipe ends only once the spawn has succeeded. The child id it stores is what Wait takes.
 */
#include "SpawnedChild.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace SpawnedChild {

namespace {

	// The signals a program quitting by them blocks or ignores.
	void PlainSignals(posix_spawnattr_t* attributes)
	{
		// Blocked and ignored signals are inherited across exec, so both are reset; the flags set
		// last make the two sets count.
		sigset_t none, usual;
		sigemptyset(&none);
		sigemptyset(&usual);
		for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD })
			sigaddset(&usual, signal);
		posix_spawnattr_setsigmask(attributes, &none);
		posix_spawnattr_setsigdefault(attributes, &usual);
		posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
	}

} // namespace

int
Start(const std::vector<std::string>& argv, Search search, pid_t* child, FileDescriptor* output,
    FileDescriptor* input)
{
	if (argv.empty())
		return EINVAL;
	std::vector<char*> words;
	// The pointers lead into argv's own strings, so argv must stay unchanged until the spawn
	// returns.
	for (const std::string& word : argv)
		words.push_back(const_cast<char*>(word.c_str()));
	words.push_back(nullptr);
	int pipeEnds[2];
	// Close-on-exec keeps the originals out of the child, where a spare writing end could hold off
	// end of file; the copies dup2 makes lack the flag and survive.
	if (pipe2(pipeEnds, O_CLOEXEC) != 0)
		return errno;
	FileDescriptor readEnd(pipeEnds[0]);
	FileDescriptor writeEnd(pipeEnds[1]);
	FileDescriptor childInput, ourInput;
	if (input != nullptr) {
		if (pipe2(pipeEnds, O_CLOEXEC) != 0)
			return errno;
		childInput = FileDescriptor(pipeEnds[0]);
		ourInput = FileDescriptor(pipeEnds[1]);
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
	if (input != nullptr)
		posix_spawn_file_actions_adddup2(&actions, childInput.Get(), STDIN_FILENO);
	else
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	PlainSignals(&attributes);
	// Both calls return the error number instead of setting errno.
	int error = search == Search::kPath
	    ? posix_spawnp(child, words[0], &actions, &attributes, words.data(), environ)
	    : posix_spawn(child, words[0], &actions, &attributes, words.data(), environ);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	if (error == 0)
		*output = std::move(readEnd);
	if (error == 0 && input != nullptr)
		*input = std::move(ourInput);
	return error;
}

int
Wait(pid_t child)
{
	int status = 0;
	// A signal can interrupt the wait before the child ends, so it is repeated.
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
	return status;
}

} // namespace SpawnedChild
