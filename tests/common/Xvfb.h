// A private X server for tests that need a real display: starts Xvfb on a
// free display number, points DISPLAY at it for this process, and stops it
// (restoring DISPLAY) when destroyed. Tests skip, with ErrorText(), only
// when Xvfb cannot start.
#pragma once

#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

class XvfbServer {
public:
	XvfbServer() = default;
	~XvfbServer();

	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	status_t Start(const char* screen = "1280x1024x24");
	void Stop();
	bool IsRunning() const { return fPid > 0; }
	// For tests that stop the server (SIGSTOP); Stop() resumes it first.
	pid_t Pid() const { return fPid; }
	// ":N" while running.
	const std::string& Display() const { return fDisplay; }
	const std::string& ErrorText() const { return fError; }

private:
	pid_t fPid = -1;
	std::string fDisplay;
	std::string fError;
	std::string fOldDisplay;
	bool fHadDisplay = false;
};
