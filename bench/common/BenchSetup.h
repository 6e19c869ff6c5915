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

} // namespace bench_setup
