// The group menu as a user meets it, measured from outside: a click on the
// group button of the real program to the pop-up mapped and painted as the X
// server reports it, the first and the later openings, in a home folder of
// 200,000 files of which 10,000 Person files, on the very first run (no index
// cache, the first walk still going) and on a later one (cache present).
// Also the first File menu, the first Ctrl+S and the process's CPU over its
// first 10 s with a cache. The anchor, in the same run, is the bare SDL2 +
// FreeType program opening a pop-up on a click. Re-runs itself under Xvfb.
//
//   menu-open [--files N] [--names N] [--keep]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSetup.h"
#include "BenchTree.h"
#include "Child.h"
#include "ShownProgram.h"
#include "XObserver.h"

namespace {

using bench_setup::Median;
using bench_setup::Pause;
using bench_setup::WaitForFile;

constexpr long long kSecond = 1000000;
constexpr int kLaterOpenings = 5;
// Where the group button and the menu bar's File are, from the window's
// top left corner, in the window as it opens for a new person.
constexpr int kGroupX = 50;
constexpr int kGroupY = 351;
constexpr int kFileX = 12;
constexpr int kFileY = 10;
// The name field.
constexpr int kNameX = 215;
constexpr int kNameY = 42;
// A label: a click there closes a menu and does nothing else.
constexpr int kQuietX = 30;
constexpr int kQuietY = 93;

struct Options {
	int files = 200000;
	int names = 0;
	bool keep = false;
};

Options
ParseOptions(int argc, char** argv)
{
	Options options;
	options.files = bench_setup::IntOption(argc, argv, "--files", options.files);
	options.names = bench_setup::IntOption(argc, argv, "--names", options.names);
	options.keep = bench_setup::HasFlag(argc, argv, "--keep");
	return options;
}

// A click at a point of the window to the next window painted, in ms; the
// pop-up is closed again by a click elsewhere. -1 when nothing opened.
double
Open(XObserver& observer, const ShownProgram& shown, int x, int y)
{
	observer.Reset();
	long long start = XObserver::Now();
	observer.Click(shown.X() + x, shown.Y() + y);
	long long painted = observer.WaitPainted(1, start + 30 * kSecond);
	if (painted < 0)
		return -1;
	Window popup = observer.FirstPainted();
	observer.Click(shown.X() + kQuietX, shown.Y() + kQuietY);
	observer.WaitUnmapped(popup, XObserver::Now() + 10 * kSecond);
	return double(painted - start) / 1000.0;
}

double
LaterOpenings(XObserver& observer, const ShownProgram& shown)
{
	std::vector<double> times;
	for (int i = 0; i < kLaterOpenings; i++)
		times.push_back(Open(observer, shown, kGroupX, kGroupY));
	return Median(times);
}

void
Row(const char* what, double ms, double anchor)
{
	printf("%-46s %9.2f ms   anchor %6.2f ms   ratio %6.2f\n", what, ms, anchor,
	    anchor > 0 ? ms / anchor : 0.0);
}

} // namespace

int
main(int argc, char** argv)
{
	bench_setup::ReRunUnderXvfb(argv);
	Options options = ParseOptions(argc, argv);
	XObserver observer;
	if (!observer.Problem().empty()) {
		fprintf(stderr, "menu-open: %s\n", observer.Problem().c_str());
		return 1;
	}
	bench_setup::Scratch scratch("zem-menu-open");
	if (options.keep)
		scratch.Keep();
	long long start = XObserver::Now();
	if (!bench_tree::Build(scratch.Home(), options.files, options.names)) {
		fprintf(stderr, "menu-open: cannot build the tree in %s\n", scratch.Path().c_str());
		return 1;
	}
	printf("files: %d, Person files: %d, built in %.1f s\n", options.files,
	    (options.files + bench_tree::kPersonEvery - 1) / bench_tree::kPersonEvery,
	    double(XObserver::Now() - start) / 1e6);
	printf("load before: %s\n", bench_setup::Load().c_str());
	std::vector<std::string> variables = scratch.Variables();
	std::vector<std::string> program = { bench_setup::ProgramPath() };

	double anchor = -1;
	{
		ShownProgram bare;
		if (!bare.Show(observer, { bench_setup::BarePath() }, variables)) {
			fprintf(stderr, "menu-open: the bare program did not show\n");
			return 1;
		}
		anchor = LaterOpenings(observer, bare);
	}
	double firstCold = -1, laterCold = -1;
	{
		ShownProgram shown;
		if (!shown.Show(observer, program, variables)) {
			fprintf(stderr, "menu-open: people-zem did not show\n");
			return 1;
		}
		firstCold = Open(observer, shown, kGroupX, kGroupY);
		laterCold = LaterOpenings(observer, shown);
		if (!WaitForFile(scratch.CacheFile(), XObserver::Now() + 600 * kSecond)) {
			fprintf(stderr, "menu-open: no index cache was written\n");
			return 1;
		}
	}
	double firstWarm = -1, laterWarm = -1, firstFile = -1, firstSave = -1, cpu = -1;
	double idleMs = -1;
	int watches = -1;
	{
		ShownProgram shown;
		if (!shown.Show(observer, program, variables))
			return 1;
		firstWarm = Open(observer, shown, kGroupX, kGroupY);
		laterWarm = LaterOpenings(observer, shown);
		// Settled: the checking walk is long done; what remains is the
		// looking at folders beyond the watch budget, if any.
		Pause(15 * kSecond);
		watches = shown.Process().InotifyWatches();
		long long before = shown.Process().LiveCpuNs();
		Pause(20 * kSecond);
		idleMs = double(shown.Process().LiveCpuNs() - before) / 1e6 / 20;
	}
	{
		ShownProgram shown;
		if (!shown.Show(observer, program, variables))
			return 1;
		firstFile = Open(observer, shown, kFileX, kFileY);
	}
	{
		// Ctrl+S on a changed new person opens the save panel, after
		// MenusBeginning. Keys go where the pointer is; no window manager
		// moves the focus.
		ShownProgram shown;
		if (!shown.Show(observer, program, variables))
			return 1;
		observer.Click(shown.X() + kNameX, shown.Y() + kNameY);
		observer.Key("a");
		observer.Reset();
		long long pressed = XObserver::Now();
		observer.KeyChord("Control_L", "s");
		long long painted = observer.WaitPainted(1, pressed + 30 * kSecond);
		firstSave = painted < 0 ? -1 : double(painted - pressed) / 1000.0;
	}
	{
		Child child;
		long long started = XObserver::Now();
		if (!child.Start(program, variables))
			return 1;
		Pause(started + 10 * kSecond - XObserver::Now());
		cpu = double(child.Stop()) / 1000.0;
	}
	Row("group menu, first opening, no cache", firstCold, anchor);
	Row("group menu, later openings, no cache", laterCold, anchor);
	Row("group menu, first opening, cache present", firstWarm, anchor);
	Row("group menu, later openings, cache present", laterWarm, anchor);
	Row("File menu, first opening, cache present", firstFile, anchor);
	Row("Ctrl+S to save panel, first, cache present", firstSave, anchor);
	printf("%-46s %9.1f ms\n", "CPU of the first 10 s, cache present", cpu);
	printf("%-46s %9d\n", "folder watches held", watches);
	printf(
	    "%-46s %9.2f ms per s (%.2f %% of a core)\n", "idle CPU once settled", idleMs, idleMs / 10);
	printf("load after: %s\n", bench_setup::Load().c_str());
	return 0;
}
