// The contacts window and the terminal query as users meet them, measured
// from outside, in a home folder of 200,000 files of which 10,000 Person
// files, with the index cache in place:
// - exec of `people-zem --find` to its window painted with the full list,
//   beside exec of `people-zem` to its person window painted;
// - a key typed into the search field to the window repainted, beside a
//   key typed into a person window's name field;
// - `people-zem --list TEXT` to its exit, beside `getfattr -R -d` over the
//   same home folder.
// Medians of --runs N (5) each, alternating. Re-runs itself under Xvfb.
//
//   contacts-window [--files N] [--runs N] [--keep]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchSetup.h"
#include "BenchTree.h"
#include "Child.h"
#include "XObserver.h"

extern char** environ;

namespace {

using bench_setup::Median;

constexpr long long kSecond = 1000000;
// The search field and the person window's name field, from the top left.
constexpr int kSearchX = 200;
constexpr int kSearchY = 20;
constexpr int kNameX = 215;
constexpr int kNameY = 42;

struct Options {
	int files = 200000;
	int runs = 5;
	bool keep = false;
};

Options
ParseOptions(int argc, char** argv)
{
	Options options;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--files") == 0 && i + 1 < argc)
			options.files = atoi(argv[++i]);
		else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
			options.runs = atoi(argv[++i]);
		else if (strcmp(argv[i], "--keep") == 0)
			options.keep = true;
	}
	return options;
}

void
Pause(long long microseconds)
{
	if (microseconds <= 0)
		return;
	struct timespec pause = { time_t(microseconds / kSecond), long(microseconds % kSecond) * 1000 };
	nanosleep(&pause, nullptr);
}

// Exec to the first window painted, in ms; the window's origin for later
// clicks. -1 when nothing showed.
double
ShowTime(XObserver& observer, Child& child, const std::vector<std::string>& argv,
    const std::vector<std::string>& variables, int* x, int* y)
{
	observer.Reset();
	long long start = XObserver::Now();
	if (!child.Start(argv, variables))
		return -1;
	long long painted = observer.WaitPainted(1, start + 60 * kSecond);
	if (painted < 0 || !observer.Origin(observer.FirstPainted(), x, y))
		return -1;
	return double(painted - start) / 1000.0;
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

// argv to its exit, in ms, standard output to /dev/null; -1 on failure.
double
RunTime(
    const std::vector<std::string>& argv, const std::vector<std::string>& variables, int* status)
{
	std::vector<std::string> environment;
	auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
	for (char** variable = environ; *variable != nullptr; variable++) {
		bool replaced = false;
		for (const std::string& set : variables)
			replaced |= name(*variable) == name(set);
		if (!replaced)
			environment.push_back(*variable);
	}
	for (const std::string& set : variables)
		environment.push_back(set);
	std::vector<char*> args;
	for (const std::string& word : argv)
		args.push_back(const_cast<char*>(word.c_str()));
	args.push_back(nullptr);
	std::vector<char*> env;
	for (std::string& entry : environment)
		env.push_back(entry.data());
	env.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	long long start = XObserver::Now();
	pid_t pid = -1;
	int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
	posix_spawn_file_actions_destroy(&actions);
	if (failed != 0)
		return -1;
	int result = 0;
	waitpid(pid, &result, 0);
	*status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
	return double(XObserver::Now() - start) / 1000.0;
}

void
Row(const char* what, double ms, const char* anchorName, double anchor)
{
	printf("%-40s %9.2f ms   %-22s %8.2f ms   ratio %6.2f\n", what, ms, anchorName, anchor,
	    anchor > 0 ? ms / anchor : 0.0);
}

bool
WaitForFile(const std::string& path, long long deadline)
{
	while (XObserver::Now() < deadline) {
		if (std::filesystem::exists(path))
			return true;
		Pause(20000);
	}
	return false;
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
		    || !WaitForFile(scratch.CacheFile(), XObserver::Now() + 600 * kSecond)) {
			fprintf(stderr, "contacts-window: no index cache was written\n");
			return 1;
		}
		child.Stop();
	}
	std::vector<double> contacts, person, searchKey, nameKey, list, getfattr;
	int listStatus = -1;
	int getfattrStatus = -1;
	for (int run = 0; run < options.runs; run++) {
		{
			Child child;
			int x = 0, y = 0;
			person.push_back(ShowTime(observer, child, { program }, variables, &x, &y));
			observer.Click(x + kNameX, y + kNameY);
			WaitQuiet(child);
			nameKey.push_back(KeyTime(observer, child, "a"));
			child.Stop();
		}
		{
			Child child;
			int x = 0, y = 0;
			contacts.push_back(ShowTime(observer, child, { program, "--find" }, variables, &x, &y));
			observer.Click(x + kSearchX, y + kSearchY);
			WaitQuiet(child);
			searchKey.push_back(KeyTime(observer, child, "7"));
			child.Stop();
		}
		list.push_back(RunTime({ program, "--list", "Person 1240" }, variables, &listStatus));
		getfattr.push_back(
		    RunTime({ "getfattr", "-R", "-d", scratch.Home() }, variables, &getfattrStatus));
	}
	Row("--find to contacts window painted", Median(contacts), "person window", Median(person));
	Row("key in search field to settled", Median(searchKey), "key in name field", Median(nameKey));
	Row("--list with a valid cache", Median(list), "getfattr -R -d", Median(getfattr));
	printf("--list exit status %d, getfattr exit status %d\n", listStatus, getfattrStatus);
	printf("load after: %s\n", bench_setup::Load().c_str());
	return 0;
}
