// A child process that waits until it is told to end, so that a test can
// look at a process while it runs and again once it has ended for sure.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

class PausedChild {
public:
	PausedChild()
	{
		int wake[2];
		if (pipe(wake) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			// Only its own pipe stays open: a write end of another child's
			// would keep that child from ever seeing its end.
			for (int fd = 3; fd < 1024; fd++) {
				if (fd != wake[0])
					close(fd);
			}
			char byte;
			_exit(read(wake[0], &byte, 1) < 0 ? 1 : 0);
		}
		close(wake[0]);
		fWake = wake[1];
	}
	~PausedChild() { End(); }
	PausedChild(const PausedChild&) = delete;
	PausedChild& operator=(const PausedChild&) = delete;

	// Negative when it could not be started.
	pid_t Pid() const { return fPid; }
	// Lets it exit and reaps it.
	void End()
	{
		Release();
		if (fPid > 0)
			waitpid(fPid, nullptr, 0);
		fPid = -1;
	}
	// Lets it exit without reaping it: it stays a zombie until End.
	void Release()
	{
		if (fWake >= 0)
			close(fWake);
		fWake = -1;
	}

private:
	pid_t fPid = -1;
	int fWake = -1;
};
