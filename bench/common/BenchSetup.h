// What the outside benchmarks share: a scratch home for the program, the
// paths of the programs they run, medians and the re-run under Xvfb.
#pragma once

#include <string>
#include <vector>

namespace bench_setup {

// A fresh folder below the temporary folder, removed by its destructor.
class Scratch {
public:
	explicit Scratch(const char* name);
	~Scratch();
	Scratch(const Scratch&) = delete;
	Scratch& operator=(const Scratch&) = delete;

	const std::string& Path() const { return fPath; }
	std::string Home() const { return fPath + "/home"; }
	std::string CacheFile() const { return fPath + "/cache/people-zem/attribute-index"; }
	// HOME and the XDG folders the program is to use, inside the scratch.
	std::vector<std::string> Variables() const;
	void Keep() { fKeep = true; }

private:
	std::string fPath;
	bool fKeep = false;
};

std::string ProgramPath();
std::string BarePath();
double Median(std::vector<double> values);
// Runs argv again under xvfb-run when there is no DISPLAY, on a screen large
// enough for a cascade of a hundred windows; false when it need not.
bool ReRunUnderXvfb(char** argv);
// The system's load averages, for the report.
std::string Load();
// The number after --name on the command line, or fallback.
int IntOption(int argc, char** argv, const char* name, int fallback);
bool HasFlag(int argc, char** argv, const char* name);
// CLOCK_MONOTONIC in µs, the clock XObserver reports in.
long long Now();
// Sleeps that long; not at all for zero or less.
void Pause(long long microseconds);
// Looks every 20 ms until path exists; false once the deadline (Now()) passed.
bool WaitForFile(const std::string& path, long long deadline);

} // namespace bench_setup
