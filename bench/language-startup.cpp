// Time to the first window of the real people-zem when the settings name a
// large language file, seen from outside: from spawning the program until
// the X server reports its window mapped, with the process's CPU and peak
// resident size at that moment. The anchor, in the same run, is the same
// start with a language file of only the built-in texts; every other file
// holds those texts plus N more keys, so a linear loader costs the same
// small amount per thousand keys at every size. Runs itself under xvfb-run
// when there is no display. Prints "name: value" lines.
//
//   language-startup            10,000, 40,000 and 200,000 extra keys
//   language-startup KEYS...    the given numbers of extra keys
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <app/Message.h>
#include <support/OS.h>

#include "prefs/BuiltInLanguage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr bigtime_t kWindowDeadline = 120000000;
const char* const kLanguage = "Bench";

std::string
SelfFolder()
{
	std::error_code error;
	fs::path self = fs::read_symlink("/proc/self/exe", error);
	return error ? std::string(".") : self.parent_path().string();
}

// The built-in texts as language file lines, without the language's name.
std::string
BuiltInLines()
{
	BMessage table;
	AddBuiltInTexts(&table);
	std::string lines;
	const char* name = nullptr;
	type_code type = 0;
	for (int32 index = 0; table.GetInfo(B_STRING_TYPE, index, &name, &type) == B_OK; index++) {
		if (std::strcmp(name, kLanguageNameKey) != 0)
			lines += std::string("\"") + name + "\" \"" + table.GetString(name, "") + "\"\n";
	}
	return lines;
}

bool
WriteFile(const fs::path& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	return bool(out);
}

// A scratch home whose settings choose the language file kLanguage.
class Scratch {
public:
	Scratch()
	{
		std::string pattern = (fs::temp_directory_path() / "language-startup-XXXXXX").string();
		if (mkdtemp(pattern.data()) != nullptr)
			fRoot = pattern;
	}
	~Scratch()
	{
		std::error_code error;
		if (!fRoot.empty())
			fs::remove_all(fRoot, error);
	}
	Scratch(const Scratch&) = delete;
	Scratch& operator=(const Scratch&) = delete;

	bool Prepare()
	{
		if (fRoot.empty())
			return false;
		std::error_code error;
		fs::create_directories(Languages(), error);
		fs::create_directories(fRoot / "home", error);
		fs::create_directories(fRoot / "cache", error);
		BMessage settings;
		settings.AddString(kLanguageNameKey, kLanguage);
		std::string bytes;
		return !error && settings.Flatten(&bytes) == B_OK
		    && WriteFile(fRoot / "config/People.zem/People.zem_settings", bytes);
	}

	bool SetExtraKeys(int keys, const std::string& builtIn)
	{
		std::string file = "# " + std::to_string(keys) + " keys beyond the built-in texts\n";
		file += builtIn;
		for (int i = 0; i < keys; i++) {
			std::string number = std::to_string(i);
			file += "\"Extra key " + number + "\" \"Extra text " + number + "\"\n";
		}
		return WriteFile(Languages() / kLanguage, file);
	}

	// A runtime folder of its own per start, so that no start finds an
	// earlier one's launch socket.
	std::string FreshRuntime(int run)
	{
		fs::path folder = fRoot / ("run-" + std::to_string(run));
		std::error_code error;
		fs::create_directories(folder, error);
		fs::permissions(folder, fs::perms::owner_all, error);
		return folder.string();
	}

	const fs::path& Root() const { return fRoot; }

private:
	fs::path Languages() const { return fRoot / "config/People.zem/Languages"; }

	fs::path fRoot;
};

struct Start {
	bool mapped = false;
	double toWindowMs = 0;
	double cpuMs = 0;
	double peakRssMiB = 0;
};

// User and system CPU of the process so far, from /proc.
double
CpuMilliseconds(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return 0;
	// Fields 14 and 15 (utime, stime) counted from the state, field 3.
	std::vector<std::string> fields;
	size_t at = close + 2;
	while (at < stat.size() && fields.size() < 13) {
		size_t space = stat.find(' ', at);
		fields.push_back(stat.substr(at, space - at));
		at = space == std::string::npos ? stat.size() : space + 1;
	}
	if (fields.size() < 13)
		return 0;
	double ticks = std::stod(fields[11]) + std::stod(fields[12]);
	return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double
PeakRssMiB(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(in, line)) {
		long kib = 0;
		if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kib) == 1)
			return double(kib) / 1024.0;
	}
	return 0;
}

// Waits for a MapNotify of a child of the root window, up to the deadline;
// false at once when the program ends first.
bool
WaitForMap(Display* display, pid_t pid, bigtime_t deadline)
{
	int fd = ConnectionNumber(display);
	for (;;) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == MapNotify)
				return true;
		}
		bigtime_t left = deadline - system_time();
		if (left <= 0 || waitpid(pid, nullptr, WNOHANG) == pid)
			return false;
		pollfd pfd { fd, POLLIN, 0 };
		poll(&pfd, 1, int(std::min<bigtime_t>(left / 1000 + 1, 100)));
	}
}

Start
StartOnce(Display* display, Scratch& scratch, int run)
{
	Start start;
	std::string program = SelfFolder() + "/../people-zem";
	std::vector<std::string> environment = { "HOME=" + (scratch.Root() / "home").string(),
		"XDG_CONFIG_HOME=" + (scratch.Root() / "config").string(),
		"XDG_CACHE_HOME=" + (scratch.Root() / "cache").string(),
		"XDG_RUNTIME_DIR=" + scratch.FreshRuntime(run), std::string("DISPLAY=") + getenv("DISPLAY"),
		"PATH=/usr/bin:/bin" };
	// xvfb-run's server asks for its cookie.
	if (const char* authority = getenv("XAUTHORITY"))
		environment.push_back(std::string("XAUTHORITY=") + authority);
	std::vector<char*> envp;
	for (std::string& each : environment)
		envp.push_back(each.data());
	envp.push_back(nullptr);
	char* argv[] = { program.data(), nullptr };
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	// Drain what an earlier start left, then time this one.
	XSync(display, True);
	bigtime_t begin = system_time();
	pid_t pid;
	int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return start;
	start.mapped = WaitForMap(display, pid, begin + kWindowDeadline);
	start.toWindowMs = double(system_time() - begin) / 1000.0;
	start.cpuMs = CpuMilliseconds(pid);
	start.peakRssMiB = PeakRssMiB(pid);
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
	return start;
}

double
Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
	double toWindowMs = 0;
	double cpuMs = 0;
	double peakRssMiB = 0;
};

bool
Measure(Display* display, Scratch& scratch, int keys, const std::string& builtIn, int* run,
    Figures* figures)
{
	if (!scratch.SetExtraKeys(keys, builtIn))
		return false;
	std::vector<double> times;
	std::vector<double> cpu;
	std::vector<double> rss;
	for (int i = 0; i < kRuns; i++) {
		Start start = StartOnce(display, scratch, (*run)++);
		if (!start.mapped) {
			std::fprintf(stderr,
			    "language-startup: no window with %d keys (the program ended or %lld s passed)\n",
			    keys, (long long)(kWindowDeadline / 1000000));
			return false;
		}
		times.push_back(start.toWindowMs);
		cpu.push_back(start.cpuMs);
		rss.push_back(start.peakRssMiB);
	}
	figures->toWindowMs = Median(times);
	figures->cpuMs = Median(cpu);
	figures->peakRssMiB = Median(rss);
	return true;
}

int
RunUnderXvfb(char** argv)
{
	std::vector<const char*> words
	    = { "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp" };
	for (char** word = argv; *word != nullptr; word++)
		words.push_back(*word);
	words.push_back(nullptr);
	execvp("xvfb-run", const_cast<char* const*>(words.data()));
	std::fprintf(stderr, "language-startup: no DISPLAY and xvfb-run cannot start\n");
	return 1;
}

int
RunBenchmark(const std::vector<int>& sizes)
{
	Display* display = XOpenDisplay(nullptr);
	Scratch scratch;
	if (display == nullptr || !scratch.Prepare()) {
		std::fprintf(stderr, "language-startup: no display or no scratch folder\n");
		return 1;
	}
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	std::string builtIn = BuiltInLines();
	int run = 0;
	Figures anchor;
	if (!Measure(display, scratch, 0, builtIn, &run, &anchor))
		return 1;
	std::printf("language_startup_anchor_ms: %.1f\n", anchor.toWindowMs);
	std::printf("language_startup_anchor_cpu_ms: %.1f\n", anchor.cpuMs);
	std::printf("language_startup_anchor_peak_rss_mib: %.1f\n", anchor.peakRssMiB);
	for (int keys : sizes) {
		Figures figures;
		if (!Measure(display, scratch, keys, builtIn, &run, &figures))
			return 1;
		double extraMs = figures.toWindowMs - anchor.toWindowMs;
		std::printf("language_startup_%d_keys_ms: %.1f\n", keys, figures.toWindowMs);
		std::printf("language_startup_%d_keys_ratio: %.2f\n", keys,
		    anchor.toWindowMs > 0 ? figures.toWindowMs / anchor.toWindowMs : 0.0);
		// Flat across sizes when loading is linear.
		std::printf("language_startup_%d_keys_extra_ms_per_1000_keys: %.2f\n", keys,
		    keys > 0 ? extraMs * 1000.0 / keys : 0.0);
		std::printf("language_startup_%d_keys_cpu_ms: %.1f\n", keys, figures.cpuMs);
		std::printf("language_startup_%d_keys_peak_rss_mib: %.1f\n", keys, figures.peakRssMiB);
	}
	XCloseDisplay(display);
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		return RunUnderXvfb(argv);
	std::vector<int> sizes;
	for (int i = 1; i < argc; i++)
		sizes.push_back(std::atoi(argv[i]));
	if (sizes.empty())
		sizes = { 10000, 40000, 200000 };
	return RunBenchmark(sizes);
}
