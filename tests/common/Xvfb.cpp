#include "Xvfb.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;

// Reads the display number Xvfb writes when it is ready; "" on failure.
std::string
ReadDisplayNumber(int fd)
{
	std::string number;
	for (;;) {
		pollfd pfd { fd, POLLIN, 0 };
		if (poll(&pfd, 1, kStartTimeoutMs) <= 0)
			return "";
		char c;
		ssize_t got = read(fd, &c, 1);
		if (got <= 0)
			return "";
		if (c == '\n')
			return number;
		number += c;
	}
}

} // namespace

XvfbServer::~XvfbServer() { Stop(); }

status_t
XvfbServer::Start(const char* screen)
{
	if (IsRunning())
		return B_OK;
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		fError = std::string("pipe: ") + strerror(errno);
		return BStatusFromErrno(errno);
	}
	pid_t pid = fork();
	if (pid < 0) {
		fError = std::string("fork: ") + strerror(errno);
		close(fds[0]);
		close(fds[1]);
		return BStatusFromErrno(errno);
	}
	if (pid == 0) {
		// A process group of its own, whose link to the session is this
		// process: a test may stop the server, and the kernel sends SIGHUP
		// and SIGCONT to the stopped members of a group that loses its
		// last such link, as the test runner's group may when a process
		// started beside it (a load generator) comes and goes. Out of that
		// group, the server goes with this process instead.
		setpgid(0, 0);
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		// The write end must survive exec: it is Xvfb's -displayfd.
		int writeEnd = dup(fds[1]);
		std::string fdText = std::to_string(writeEnd);
		int devNull = open("/dev/null", O_RDWR);
		if (devNull >= 0) {
			dup2(devNull, STDOUT_FILENO);
			dup2(devNull, STDERR_FILENO);
		}
		// Without -noreset the server starts over whenever its last client
		// leaves: it forgets the root window's properties and, for the
		// moment it takes, refuses connections.
		execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen, "-nolisten",
		    "tcp", "-noreset", static_cast<char*>(nullptr));
		_exit(127);
	}
	close(fds[1]);
	std::string number = ReadDisplayNumber(fds[0]);
	close(fds[0]);
	fPid = pid;
	if (number.empty()) {
		fError = "Xvfb did not start (is it installed?)";
		Stop();
		return B_ERROR;
	}
	fDisplay = ":" + number;
	const char* old = getenv("DISPLAY");
	fHadDisplay = old != nullptr;
	fOldDisplay = old != nullptr ? old : "";
	setenv("DISPLAY", fDisplay.c_str(), 1);
	return B_OK;
}

void
XvfbServer::Stop()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGCONT);
	kill(fPid, SIGTERM);
	int status;
	waitpid(fPid, &status, 0);
	fPid = -1;
	if (!fDisplay.empty()) {
		if (fHadDisplay)
			setenv("DISPLAY", fOldDisplay.c_str(), 1);
		else
			unsetenv("DISPLAY");
	}
	fDisplay.clear();
}
