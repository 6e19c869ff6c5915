// The CPU of one start of the real program with a valid index cache, as the
// kernel counts it for the whole process (all threads, also those that
// ended, from wait4): the program is started in a home folder of 200,000
// files of which 10,000 Person files, left until its CPU time stands still
// (its check done), then ended. Also the same once the group menu has been
// opened and the program settled again. Anchors in the same run: the
// program in an empty home folder (its own start), and a bare walk of the
// tree that lists every folder and stats every file once (the floor of a
// check that looks at every file). With --old PATH another build's
// people-zem is started in turn with this one, on the same tree and cache.
// Re-runs itself under Xvfb.
//
//   index-start-cpu [--files N] [--runs N] [--old PATH] [--keep]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "BenchSetup.h"
#include "BenchTree.h"
#include "Child.h"
#include "ShownProgram.h"
#include "XObserver.h"

namespace {

using bench_setup::Median;
using bench_setup::Now;
using bench_setup::Pause;

constexpr long long kSecond = 1000000;
// Where the group button is, from the window's top left corner.
constexpr int kGroupX = 50;
constexpr int kGroupY = 351;
// A label: a click there closes a menu and does nothing else.
constexpr int kQuietX = 30;
constexpr int kQuietY = 93;

struct Options {
	int files = 200000;
	int runs = 5;
	std::string old;
	bool keep = false;
};

Options
ParseOptions(int argc, char** argv)
{
	Options options;
	options.files = bench_setup::IntOption(argc, argv, "--files", options.files);
	options.runs = bench_setup::IntOption(argc, argv, "--runs", options.runs);
	options.keep = bench_setup::HasFlag(argc, argv, "--keep");
	for (int i = 1; i + 1 < argc; i++) {
		if (strcmp(argv[i], "--old") == 0)
			options.old = argv[i + 1];
	}
	return options;
}

// Waits until the process's CPU time has grown by less than 5 ms over 2.5 s
// (a blinking caret costs well under that; the index writes its cache 2 s
// after its last change, which is thus counted), a minute at most.
bool
WaitSettled(const Child& child)
{
	constexpr int kSamples = 5;
	long long deadline = Now() + 60 * kSecond;
	std::vector<long long> samples = { child.LiveCpuNs() };
	while (Now() < deadline) {
		Pause(500000);
		long long now = child.LiveCpuNs();
		if (now < 0)
			return false;
		samples.push_back(now);
		if (samples.size() > kSamples && now - samples[samples.size() - 1 - kSamples] < 5000000)
			return true;
	}
	return false;
}

struct Start {
	double cpuMs = -1;
	double withMenuMs = -1;
};

// One start: settled, then (when asked) the group menu opened and settled
// again; the whole process's CPU in ms.
Start
RunOnce(XObserver& observer, const std::string& program, const std::vector<std::string>& variables,
    bool openMenu)
{
	Start start;
	ShownProgram shown;
	if (!shown.Show(observer, { program }, variables) || !WaitSettled(shown.Process()))
		return start;
	if (!openMenu) {
		start.cpuMs = double(shown.Process().Stop()) / 1000.0;
		return start;
	}
	observer.Reset();
	observer.Click(shown.X() + kGroupX, shown.Y() + kGroupY);
	if (observer.WaitPainted(1, Now() + 30 * kSecond) < 0)
		return start;
	Window popup = observer.FirstPainted();
	observer.Click(shown.X() + kQuietX, shown.Y() + kQuietY);
	observer.WaitUnmapped(popup, Now() + 10 * kSecond);
	if (WaitSettled(shown.Process()))
		start.withMenuMs = double(shown.Process().Stop()) / 1000.0;
	return start;
}

// A first run, not measured, that writes the cache the others check.
bool
WriteCache(const std::string& program, const std::vector<std::string>& variables,
    const std::string& cacheFile)
{
	Child first;
	return first.Start({ program }, variables)
	    && bench_setup::WaitForFile(cacheFile, Now() + 600 * kSecond) && WaitSettled(first);
}

struct linux_dirent64 {
	unsigned long long d_ino;
	long long d_off;
	unsigned short d_reclen;
	unsigned char d_type;
	char d_name[];
};

// Lists the folder and everything below it, one statx per file.
void
ProbeTree(int folder, long long* files)
{
	static char buffer[1 << 16];
	std::vector<std::string> subfolders;
	for (;;) {
		long got = syscall(SYS_getdents64, folder, buffer, sizeof(buffer));
		if (got <= 0)
			break;
		for (long offset = 0; offset < got;) {
			const auto* entry = reinterpret_cast<const linux_dirent64*>(buffer + offset);
			offset += entry->d_reclen;
			if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
				continue;
			if (entry->d_type == DT_DIR) {
				subfolders.push_back(entry->d_name);
				continue;
			}
			struct statx info;
			statx(folder, entry->d_name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
			    STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME, &info);
			(*files)++;
		}
	}
	for (const std::string& name : subfolders) {
		int fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (fd >= 0) {
			ProbeTree(fd, files);
			close(fd);
		}
	}
}

// The floor's CPU in ms.
double
BareWalk(const std::string& home)
{
	struct timespec before, after;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
	int fd = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	long long files = 0;
	if (fd >= 0) {
		ProbeTree(fd, &files);
		close(fd);
	}
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
	return double(after.tv_sec - before.tv_sec) * 1e3
	    + double(after.tv_nsec - before.tv_nsec) / 1e6;
}

void
Row(const char* what, double ms, double anchor, const char* anchorName)
{
	printf("%-44s %8.1f ms   %s %7.1f ms   ratio %5.2f\n", what, ms, anchorName, anchor,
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
		fprintf(stderr, "index-start-cpu: %s\n", observer.Problem().c_str());
		return 1;
	}
	bench_setup::Scratch scratch("zem-start-cpu");
	bench_setup::Scratch empty("zem-start-cpu-empty");
	if (options.keep)
		scratch.Keep();
	if (!bench_tree::Build(scratch.Home(), options.files)) {
		fprintf(stderr, "index-start-cpu: cannot build the tree in %s\n", scratch.Path().c_str());
		return 1;
	}
	// Files made just before a cache was written are read again whatever
	// their times say; a home in use is older than that.
	Pause(3 * kSecond);
	std::vector<std::string> variables = scratch.Variables();
	std::string program = bench_setup::ProgramPath();
	// Each build keeps a cache of its own, in case their formats differ.
	std::vector<std::string> oldVariables = variables;
	for (std::string& variable : oldVariables) {
		if (variable.rfind("XDG_CACHE_HOME=", 0) == 0)
			variable = "XDG_CACHE_HOME=" + scratch.Path() + "/cache-old";
	}
	if (!WriteCache(program, variables, scratch.CacheFile())
	    || (!options.old.empty()
	        && !WriteCache(options.old, oldVariables,
	            scratch.Path() + "/cache-old/people-zem/attribute-index"))) {
		fprintf(stderr, "index-start-cpu: no index cache was written\n");
		return 1;
	}
	printf("files: %d, Person files: %d\n", options.files,
	    (options.files + bench_tree::kPersonEvery - 1) / bench_tree::kPersonEvery);
	printf("load before: %s\n", bench_setup::Load().c_str());

	std::vector<double> bare, alone, cpu, menu, oldCpu, oldMenu;
	for (int run = 0; run < options.runs; run++) {
		bare.push_back(BareWalk(scratch.Home()));
		alone.push_back(RunOnce(observer, program, empty.Variables(), false).cpuMs);
		cpu.push_back(RunOnce(observer, program, variables, false).cpuMs);
		if (!options.old.empty())
			oldCpu.push_back(RunOnce(observer, options.old, oldVariables, false).cpuMs);
		menu.push_back(RunOnce(observer, program, variables, true).withMenuMs);
		if (!options.old.empty())
			oldMenu.push_back(RunOnce(observer, options.old, oldVariables, true).withMenuMs);
	}
	printf("load after: %s\n", bench_setup::Load().c_str());
	printf("medians of %d runs, CPU of the whole process until settled:\n", options.runs);
	double floor = Median(bare);
	Row("bare walk: list every folder, stat each file", floor, Median(alone), "empty home");
	Row("start, empty home folder", Median(alone), floor, "bare walk");
	Row("start with a valid cache", Median(cpu), floor, "bare walk");
	Row("start with a valid cache, then group menu", Median(menu), floor, "bare walk");
	if (!options.old.empty()) {
		Row("old build: start with a valid cache", Median(oldCpu), Median(cpu), "this build");
		Row("old build: then group menu", Median(oldMenu), Median(menu), "this build");
	}
	return 0;
}
