// What a user meets when the program starts, measured from outside beside
// the bare SDL2 + FreeType floor (bench/bare-sdl) in the same run: exec to
// the first window mapped and painted as the X server reports it, peak RSS
// with one and with a hundred windows, CPU over the first 10 s and idle CPU
// while a caret blinks. Re-runs itself under Xvfb without a display.
//
//   startup [--runs N]
//   startup --idle [--runs N]   only the idle CPU (median of N, 3 by default),
//                               while the caret blinks and 11 s after the
//                               last input, with each thread's wake-ups of
//                               the last run
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "BenchSetup.h"
#include "Child.h"
#include "XObserver.h"

namespace {

using bench_setup::Median;
using bench_setup::Pause;

constexpr long long kSecond = 1000000;
constexpr long long kSettle = 1500000;
constexpr long long kIdleSpan = 5000000;
// The name field, from the window's top left corner.
constexpr int kNameFieldX = 215;
constexpr int kNameFieldY = 42;

struct Figures {
	std::vector<double> startupMs;
	double peakRssMib = -1;
	double idleCpuMsPer5s = -1;
	double cpuFirst10sMs = -1;
	double peakRss100Mib = -1;
};

// Exec to painted, in ms; -1 when it failed.
double
StartOnce(XObserver& observer, const std::vector<std::string>& argv,
    const std::vector<std::string>& variables, Child* child, int windows = 1)
{
	observer.Reset();
	long long start = XObserver::Now();
	if (!child->Start(argv, variables))
		return -1;
	long long painted = observer.WaitPainted(windows, start + 120 * kSecond);
	return painted < 0 ? -1 : double(painted - start) / 1000.0;
}

// focus: a click into the name field first, so that its caret blinks (no
// window manager gives the window the focus); the bare program blinks its
// caret anyway.
bool
Measure(XObserver& observer, const std::vector<std::string>& argv,
    const std::vector<std::string>& hundred, const std::vector<std::string>& variables, bool focus,
    Figures* figures)
{
	{
		// Settled (the index has loaded), then a caret blinks for 5 s.
		Child child;
		if (StartOnce(observer, argv, variables, &child) < 0) {
			fprintf(stderr, "startup: %s did not paint\n", argv[0].c_str());
			return false;
		}
		int x = 0, y = 0;
		if (focus && observer.Origin(observer.FirstPainted(), &x, &y))
			observer.Click(x + kNameFieldX, y + kNameFieldY);
		Pause(kSettle);
		figures->peakRssMib = double(child.PeakRssKiB()) / 1024.0;
		long long before = child.LiveCpuNs();
		Pause(kIdleSpan);
		figures->idleCpuMsPer5s = double(child.LiveCpuNs() - before) / 1e6;
	}
	{
		Child child;
		long long start = XObserver::Now();
		if (!child.Start(argv, variables))
			return false;
		Pause(start + 10 * kSecond - XObserver::Now());
		figures->cpuFirst10sMs = double(child.Stop()) / 1000.0;
	}
	{
		Child child;
		if (StartOnce(observer, hundred, variables, &child, 100) < 0) {
			fprintf(stderr, "startup: %s did not paint 100 windows\n", hundred[0].c_str());
			return false;
		}
		Pause(kSettle);
		figures->peakRss100Mib = double(child.PeakRssKiB()) / 1024.0;
	}
	return true;
}

void
Row(const char* what, double ours, double floor, const char* unit)
{
	printf("%-34s %9.2f %s   bare %9.2f %s   ratio %.2f\n", what, ours, unit, floor, unit,
	    floor > 0 ? ours / floor : 0.0);
}

struct Idle {
	double cpuMs = -1;
	// Once the desktop's time without input has passed (10 s when no
	// settings manager says otherwise), when a caret stops blinking.
	double stoppedCpuMs = -1;
	std::map<int, Child::Thread> before;
	std::map<int, Child::Thread> after;
};

// Started, painted, focused and settled, then 5 s of blinking; then 5 s
// more from 11 s after the click.
Idle
MeasureIdle(XObserver& observer, const std::vector<std::string>& argv,
    const std::vector<std::string>& variables, bool focus)
{
	Idle idle;
	Child child;
	if (StartOnce(observer, argv, variables, &child) < 0)
		return idle;
	int x = 0, y = 0;
	if (focus && observer.Origin(observer.FirstPainted(), &x, &y))
		observer.Click(x + kNameFieldX, y + kNameFieldY);
	long long clicked = XObserver::Now();
	Pause(kSettle);
	idle.before = child.Threads();
	long long before = child.LiveCpuNs();
	Pause(kIdleSpan);
	idle.cpuMs = double(child.LiveCpuNs() - before) / 1e6;
	idle.after = child.Threads();
	Pause(clicked + 11 * kSecond - XObserver::Now());
	before = child.LiveCpuNs();
	Pause(kIdleSpan);
	idle.stoppedCpuMs = double(child.LiveCpuNs() - before) / 1e6;
	return idle;
}

void
PrintWakeups(const char* who, const Idle& idle)
{
	printf("%s, per thread over 5 s idle (switches, CPU):\n", who);
	for (const auto& [id, thread] : idle.after) {
		auto was = idle.before.find(id);
		Child::Thread start = was != idle.before.end() ? was->second : Child::Thread();
		printf("  %-16s %5lld  %8.3f ms\n", thread.name.c_str(), thread.switches - start.switches,
		    double(thread.cpuNs - start.cpuNs) / 1e6);
	}
}

int
IdleOnly(XObserver& observer, const std::vector<std::string>& variables, int runs)
{
	std::vector<double> ours, bare, oursStopped, bareStopped;
	Idle mine, theirs;
	for (int run = 0; run < runs; run++) {
		mine = MeasureIdle(observer, { bench_setup::ProgramPath() }, variables, true);
		theirs = MeasureIdle(observer, { bench_setup::BarePath() }, variables, false);
		if (mine.cpuMs < 0 || theirs.cpuMs < 0) {
			fprintf(stderr, "startup: an idle run failed\n");
			return 1;
		}
		ours.push_back(mine.cpuMs);
		bare.push_back(theirs.cpuMs);
		oursStopped.push_back(mine.stoppedCpuMs);
		bareStopped.push_back(theirs.stoppedCpuMs);
	}
	PrintWakeups("people-zem", mine);
	PrintWakeups("bare", theirs);
	Row("idle CPU per 5 s, caret blinking", Median(ours), Median(bare), "ms");
	// The bare program's caret blinks for ever.
	Row("idle CPU per 5 s, 11 s after input", Median(oursStopped), Median(bareStopped), "ms");
	return 0;
}

// A hundred empty Person files in the home folder.
std::vector<std::string>
HundredPersons(const bench_setup::Scratch& scratch)
{
	std::vector<std::string> argv = { bench_setup::ProgramPath() };
	for (int i = 0; i < 100; i++) {
		std::string path = scratch.Home() + "/person" + std::to_string(i);
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		std::string name = "Person " + std::to_string(i);
		fsetxattr(fd, "user.META:name", name.c_str(), name.size() + 1, 0);
		close(fd);
		argv.push_back(path);
	}
	return argv;
}

} // namespace

int
main(int argc, char** argv)
{
	bench_setup::ReRunUnderXvfb(argv);
	bool idleOnly = argc > 1 && strcmp(argv[1], "--idle") == 0;
	int first = idleOnly ? 2 : 1;
	int runs = argc == first + 2 && strcmp(argv[first], "--runs") == 0 ? atoi(argv[first + 1])
	                                                                   : (idleOnly ? 3 : 7);
	XObserver observer;
	if (!observer.Problem().empty()) {
		fprintf(stderr, "startup: %s\n", observer.Problem().c_str());
		return 1;
	}
	bench_setup::Scratch scratch("zem-startup");
	std::vector<std::string> variables = scratch.Variables();
	printf("load before: %s\n", bench_setup::Load().c_str());
	if (idleOnly) {
		int status = IdleOnly(observer, variables, runs);
		printf("load after: %s\n", bench_setup::Load().c_str());
		return status;
	}
	Figures ours, bare;
	std::vector<std::string> program = { bench_setup::ProgramPath() };
	std::vector<std::string> floor = { bench_setup::BarePath() };
	std::vector<std::string> floorHundred = { bench_setup::BarePath(), "--windows", "100" };
	// Alternating, so that a change in the machine's load hits both alike.
	for (int run = 0; run < runs; run++) {
		Child a, b;
		double mine = StartOnce(observer, program, variables, &a);
		a.Stop();
		double theirs = StartOnce(observer, floor, variables, &b);
		b.Stop();
		if (mine < 0 || theirs < 0) {
			fprintf(stderr, "startup: a run failed (people-zem %.1f, bare %.1f)\n", mine, theirs);
			return 1;
		}
		ours.startupMs.push_back(mine);
		bare.startupMs.push_back(theirs);
	}
	if (!Measure(observer, program, HundredPersons(scratch), variables, true, &ours)
	    || !Measure(observer, floor, floorHundred, variables, false, &bare)) {
		fprintf(stderr, "startup: a measurement failed\n");
		return 1;
	}
	Row("exec to first window painted", Median(ours.startupMs), Median(bare.startupMs), "ms");
	Row("peak RSS, one window", ours.peakRssMib, bare.peakRssMib, "MiB");
	Row("peak RSS, 100 windows", ours.peakRss100Mib, bare.peakRss100Mib, "MiB");
	Row("each further window", (ours.peakRss100Mib - ours.peakRssMib) / 99,
	    (bare.peakRss100Mib - bare.peakRssMib) / 99, "MiB");
	Row("CPU of the first 10 s", ours.cpuFirst10sMs, bare.cpuFirst10sMs, "ms");
	Row("idle CPU per 5 s, caret blinking", ours.idleCpuMsPer5s, bare.idleCpuMsPer5s, "ms");
	printf("load after: %s\n", bench_setup::Load().c_str());
	return 0;
}
