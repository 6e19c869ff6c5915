// The contacts window and the terminal query as users meet them, measured
// from outside, in a home folder of 200,000 files of which 10,000 Person
// files, with the index cache in place:
// - exec of `people-zem --find` to its window painted with the full list,
//   beside exec of `people-zem` to its person window painted;
// - a key typed into the search field to the window repainted, beside a
//   key typed into a person window's name field: to the program settled
//   again (its CPU), and to the new pixels reaching the X server (damage
//   of the list, of the name field);
// - `people-zem --list TEXT` to its exit, beside `getfattr -R -d` over the
//   same home folder.
// Medians of --runs N (5) each, alternating. Re-runs itself under Xvfb.
//
//   contacts-window [--files N] [--runs N] [--keep]
#include <cstdio>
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

constexpr long long kSecond = 1000000;
// The search field and the person window's name field, from the top left.
constexpr int kSearchX = 200;
constexpr int kSearchY = 20;
constexpr int kNameX = 215;
constexpr int kNameY = 42;
// Where a key's new pixels are looked for: the rows of the contacts list,
// and the person window's name field (wider than its caret).
constexpr XRectangle kListArea = { 12, 62, 560, 300 };
constexpr int kListMinWidth = 100;
constexpr XRectangle kNameArea = { 100, 32, 400, 20 };
constexpr int kNameMinWidth = 4;

struct Options {
	int files = 200000;
	int runs = 5;
	bool keep = false;
};

Options
ParseOptions(int argc, char** argv)
{
	Options options;
	options.files = bench_setup::IntOption(argc, argv, "--files", options.files);
	options.runs = bench_setup::IntOption(argc, argv, "--runs", options.runs);
	options.keep = bench_setup::HasFlag(argc, argv, "--keep");
	return options;
}

// A key to the program settled again, in ms: the last moment its threads'
// CPU time moved (sampled every 0.5 ms) before 10 ms without a change. The
// observer sees damage only of windows it tracked from their mapping, so
// the program's own work stands for the repaint; filtering, drawing and
// presenting are all in it.
double
KeyTime(XObserver& observer, Child& child, const char* keysym)
{
	long long before = child.LiveCpuNs();
	long long start = XObserver::Now();
	observer.Key(keysym);
	// The program's CPU stops moving once the key is handled and drawn.
	long long last = before;
	long long settled = start;
	for (int quiet = 0; quiet < 20 && XObserver::Now() < start + 5 * kSecond;) {
		Pause(500);
		long long now = child.LiveCpuNs();
		if (now != last) {
			last = now;
			settled = XObserver::Now();
			quiet = 0;
		} else
			quiet++;
	}
	return double(settled - start) / 1000.0;
}

// A key to the X server given the window's new pixels in the area, in ms.
double
PixelTime(XObserver& observer, Window window, const char* keysym, XRectangle area, int minWidth)
{
	long long landed
	    = observer.KeyToDamage(keysym, window, area, minWidth, XObserver::Now() + 5 * kSecond);
	return landed < 0 ? -1 : double(landed) / 1000.0;
}

// Waits until the program's CPU time stands still for 200 ms (a caret
// blinks every 500): its index has checked the disk and nothing else runs,
// so a key's work is what moves it afterwards.
void
WaitQuiet(Child& child)
{
	long long deadline = XObserver::Now() + 120 * kSecond;
	long long last = child.LiveCpuNs();
	for (int quiet = 0; quiet < 10 && XObserver::Now() < deadline;) {
		Pause(20000);
		long long now = child.LiveCpuNs();
		quiet = now == last ? quiet + 1 : 0;
		last = now;
	}
}

// argv to its exit, in ms, its output to /dev/null; -1 on failure.
double
RunTime(
    const std::vector<std::string>& argv, const std::vector<std::string>& variables, int* status)
{
	Child child;
	long long start = XObserver::Now();
	if (!child.Start(argv, variables))
		return -1;
	*status = child.Wait();
	return double(XObserver::Now() - start) / 1000.0;
}

void
Row(const char* what, double ms, const char* anchorName, double anchor)
{
	printf("%-40s %9.2f ms   %-22s %8.2f ms   ratio %6.2f\n", what, ms, anchorName, anchor,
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
		fprintf(stderr, "contacts-window: %s\n", observer.Problem().c_str());
		return 1;
	}
	bench_setup::Scratch scratch("zem-contacts-window");
	if (options.keep)
		scratch.Keep();
	long long built = XObserver::Now();
	if (!bench_tree::Build(scratch.Home(), options.files)) {
		fprintf(stderr, "contacts-window: cannot build the tree in %s\n", scratch.Path().c_str());
		return 1;
	}
	int persons = (options.files + bench_tree::kPersonEvery - 1) / bench_tree::kPersonEvery;
	printf("files: %d, Person files: %d, built in %.1f s\n", options.files, persons,
	    double(XObserver::Now() - built) / 1e6);
	printf("load before: %s\n", bench_setup::Load().c_str());
	std::vector<std::string> variables = scratch.Variables();
	std::string program = bench_setup::ProgramPath();
	// The index reads again whatever changed less than 2 s before its
	// snapshot (the change-time clock is coarse); a fresh tree would be
	// read again at every start, which no real home folder is.
	Pause(3 * kSecond);
	{
		// A first run writes the cache the later ones start from.
		Child child;
		if (!child.Start({ program }, variables)
		    || !bench_setup::WaitForFile(scratch.CacheFile(), XObserver::Now() + 600 * kSecond)) {
			fprintf(stderr, "contacts-window: no index cache was written\n");
			return 1;
		}
		child.Stop();
	}
	std::vector<double> contacts, person, searchKey, nameKey, list, getfattr;
	std::vector<double> searchPixels, namePixels;
	int listStatus = -1;
	int getfattrStatus = -1;
	for (int run = 0; run < options.runs; run++) {
		{
			ShownProgram shown;
			shown.Show(observer, { program }, variables);
			person.push_back(shown.ShowMs());
			observer.Click(shown.X() + kNameX, shown.Y() + kNameY);
			WaitQuiet(shown.Process());
			nameKey.push_back(KeyTime(observer, shown.Process(), "a"));
			WaitQuiet(shown.Process());
			namePixels.push_back(PixelTime(observer, shown.Shown(), "b", kNameArea, kNameMinWidth));
		}
		{
			ShownProgram shown;
			shown.Show(observer, { program, "--find" }, variables);
			contacts.push_back(shown.ShowMs());
			observer.Click(shown.X() + kSearchX, shown.Y() + kSearchY);
			WaitQuiet(shown.Process());
			searchKey.push_back(KeyTime(observer, shown.Process(), "7"));
			WaitQuiet(shown.Process());
			// Back to the whole list: every row shown changes.
			searchPixels.push_back(
			    PixelTime(observer, shown.Shown(), "BackSpace", kListArea, kListMinWidth));
		}
		list.push_back(RunTime({ program, "--list", "Person 1240" }, variables, &listStatus));
		getfattr.push_back(
		    RunTime({ "getfattr", "-R", "-d", scratch.Home() }, variables, &getfattrStatus));
	}
	Row("--find to contacts window painted", Median(contacts), "person window", Median(person));
	Row("key in search field to settled", Median(searchKey), "key in name field", Median(nameKey));
	Row("key in search field to list pixels", Median(searchPixels), "key to name field pixels",
	    Median(namePixels));
	Row("--list with a valid cache", Median(list), "getfattr -R -d", Median(getfattr));
	printf("--list exit status %d, getfattr exit status %d\n", listStatus, getfattrStatus);
	printf("load after: %s\n", bench_setup::Load().c_str());
	return 0;
}
