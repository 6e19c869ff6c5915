/*
 * Gives a benchmark a throwaway home, a display and a clock. Scratch builds a folder tree,
 * Variables points the program's environment at it, and the destructor deletes it unless Keep was
 * called. ReRunUnderXvfb replaces the running process, so it has to be called before any work
 * whose results matter. WaitForFile polls with Now and Pause, and its deadline is a point on that
 * clock, not a duration.
 */
#include "BenchSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace bench_setup {

Scratch::Scratch(const char* name)
{
	std::string pattern = std::filesystem::temp_directory_path().string() + "/" + name + "-XXXXXX";
	// mkdtemp writes the chosen name over the X characters, so the pattern holds the real path
	// afterwards.
	if (mkdtemp(pattern.data()) != nullptr)
		fPath = pattern;
	for (const char* folder : { "/home", "/config", "/cache", "/run" })
		std::filesystem::create_directories(fPath + folder);
	// The XDG rules want the runtime folder open to its owner alone.
	chmod((fPath + "/run").c_str(), 0700);
}

Scratch::~Scratch()
{
	// With an error code the removal reports failure instead of throwing, which in a destructor
	// would end the program.
	std::error_code ignored;
	if (!fKeep && !fPath.empty())
		std::filesystem::remove_all(fPath, ignored);
}

std::vector<std::string>
Scratch::Variables() const
{
	return { "HOME=" + Home(), "XDG_CONFIG_HOME=" + fPath + "/config",
		"XDG_CACHE_HOME=" + fPath + "/cache", "XDG_RUNTIME_DIR=" + fPath + "/run" };
}

std::string
ProgramPath()
{
	return std::string(ZEM_BINARY_DIR) + "/people-zem";
}

std::string
BarePath()
{
	return std::string(ZEM_BINARY_DIR) + "/bench/bare-sdl";
}

double
Median(std::vector<double> values)
{
	if (values.empty())
		return -1;
	std::sort(values.begin(), values.end());
	// An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
	return values[values.size() / 2];
}

bool
ReRunUnderXvfb(char** argv)
{
	const char* display = getenv("DISPLAY");
	if (display != nullptr && display[0] != '\0')
		return false;
	std::vector<char*> args = { const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
		const_cast<char*>("-s"), const_cast<char*>("-screen 0 2600x2600x24 -nolisten tcp") };
	for (char** arg = argv; *arg != nullptr; arg++)
		args.push_back(*arg);
	args.push_back(nullptr);
	// Returns only when xvfb-run could not be started; the first word repeats the program's name,
	// as argv[0] should.
	execvp("xvfb-run", args.data());
	fprintf(stderr, "no DISPLAY and xvfb-run cannot start\n");
	exit(1);
}

std::string
Load()
{
	std::ifstream in("/proc/loadavg");
	std::string one, five, fifteen;
	in >> one >> five >> fifteen;
	return one + " " + five + " " + fifteen + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN))
	    + " cores";
}

int
IntOption(int argc, char** argv, const char* name, int fallback)
{
	// Stops one word early, so a name at the very end, with no number after it, gives the
	// fallback.
	for (int i = 1; i + 1 < argc; i++) {
		if (strcmp(argv[i], name) == 0)
			return atoi(argv[i + 1]);
	}
	return fallback;
}

bool
HasFlag(int argc, char** argv, const char* name)
{
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], name) == 0)
			return true;
	}
	return false;
}

long long
Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void
Pause(long long microseconds)
{
	if (microseconds <= 0)
		return;
	// Split because nanosleep rejects a second or more of nanoseconds: 1500000 becomes 1 s and
	// 500000000 ns.
	struct timespec pause = { time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000 };
	nanosleep(&pause, nullptr);
}

bool
WaitForFile(const std::string& path, long long deadline)
{
	while (Now() < deadline) {
		if (std::filesystem::exists(path))
			return true;
		Pause(20000);
	}
	return false;
}

} // namespace bench_setup
