// Runs a program for a test: its argv and environment given, standard
// input from /dev/null, standard output and error gathered, killed when it
// runs past the deadline. Or starts one in the background (a server) in a
// process group of its own, stopped when the object goes.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildResult {
	int status = -1;
	std::string out;
	std::string errors;
};

class ChildProcess {
public:
	ChildProcess() = default;
	~ChildProcess();

	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// Both outputs to the file at logPath. False when it cannot start.
	bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
	    const std::string& logPath);
	void Stop();
	bool Running() const { return fPid > 0; }

	static ChildResult Run(const std::vector<std::string>& argv,
	    const std::vector<std::string>& environment,
	    std::chrono::seconds deadline = std::chrono::seconds(60));
	// The test's own environment with these NAME=value entries set.
	static std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);
	// Whether a program of that name is on the PATH.
	static bool Installed(const std::string& program);

private:
	pid_t fPid = -1;
};
