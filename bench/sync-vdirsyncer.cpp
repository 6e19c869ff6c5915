// Sync of 1,000 contacts with Radicale on loopback, as users run it, timed
// from outside beside vdirsyncer syncing the same address book to a folder
// in the same run. Figures: people-zem --sync for the first sync of a
// machine that has none of the contacts yet (both download all), a sync
// with nothing changed and one that sends a changed contact; then the
// running program (under Xvfb), which syncs a few seconds after a change
// in its folder: from the change to its "sync:" line, less the debounce,
// after a change that leaves the contacts alike (a hidden file) and after
// a changed contact. Beside each, the server's own time for the requests
// of that sync, from its log, so that ours is what remains.
// Run by hand:  build/bench/sync-vdirsyncer [COUNT] [RUNS]
// Needs radicale, vdirsyncer, curl, setfattr and xvfb-run.
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "BenchSetup.h"

extern char** environ;

namespace {

typedef std::chrono::steady_clock Clock;
constexpr int kDebounceMs = 3000;
constexpr auto kDeadline = std::chrono::seconds(120);

std::string gRoot;

double
MsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds the shell command took; exits when it fails.
double
Timed(const std::string& command)
{
	auto start = Clock::now();
	int status = std::system(command.c_str());
	double ms = MsSince(start);
	if (status != 0)
		throw std::runtime_error("failed (" + std::to_string(status) + "): " + command);
	return ms;
}

int
FreePort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}

void
Write(const std::string& path, const std::string& text)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

// Radicale's log as it grows, read when inotify says it did: waits for a
// line, and sums the server's own time of the requests answered since a
// mark ("... response status ... in 0.058 seconds ...").
class ServerLog {
public:
	explicit ServerLog(const std::string& path)
	    : fPath(path)
	{
		Write(path, "");
		fWatch = inotify_init1(IN_CLOEXEC);
		inotify_add_watch(fWatch, path.c_str(), IN_MODIFY);
		fFile.open(path, std::ios::binary);
	}

	~ServerLog() { close(fWatch); }

	// Waits until the log holds text after the mark.
	bool WaitFor(const std::string& text)
	{
		auto deadline = Clock::now() + kDeadline;
		while (Read().find(text, fMark) == std::string::npos) {
			auto left
			    = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
			struct pollfd wait = { fWatch, POLLIN, 0 };
			if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
				return false;
			char events[4096];
			if (read(fWatch, events, sizeof(events)) < 0) {
				// Read again below all the same.
			}
		}
		return true;
	}

	void Mark() { fMark = Read().size(); }

	// The server's milliseconds for the requests answered since the mark.
	double ServerMs()
	{
		const std::string& text = Read();
		double seconds = 0;
		const std::string key = " response status ";
		for (size_t at = text.find(key, fMark); at != std::string::npos;
		     at = text.find(key, at + 1)) {
			size_t in = text.find(" in ", at);
			if (in != std::string::npos)
				seconds += std::atof(text.c_str() + in + 4);
		}
		return seconds * 1000;
	}

private:
	const std::string& Read()
	{
		std::string more((std::istreambuf_iterator<char>(fFile)), std::istreambuf_iterator<char>());
		fFile.clear();
		fText += more;
		return fText;
	}

	std::string fPath;
	int fWatch = -1;
	std::ifstream fFile;
	std::string fText;
	size_t fMark = 0;
};

std::string
HomeOf(const std::string& name)
{
	return gRoot + "/" + name;
}

std::vector<std::string>
Variables(const std::string& name)
{
	std::string home = HomeOf(name);
	return { "HOME=" + home + "/home", "XDG_CONFIG_HOME=" + home + "/config",
		"XDG_STATE_HOME=" + home + "/state", "XDG_DATA_HOME=" + home + "/data",
		"XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home + "/run" };
}

std::string
Env(const std::string& name)
{
	std::string words;
	for (const std::string& variable : Variables(name))
		words += variable + " ";
	return words;
}

void
Configure(const std::string& name, const std::string& url)
{
	Write(HomeOf(name) + "/config/People.zem/sync.conf",
	    "url = " + url + "\nuser = alice\npassword-command = echo secret\nfolder = ~/people\n");
	std::filesystem::create_directories(HomeOf(name) + "/home/people");
	std::filesystem::create_directories(HomeOf(name) + "/run");
	std::filesystem::permissions(HomeOf(name) + "/run", std::filesystem::perms::owner_all);
}

// The running program with its standard output in a pipe, read line by
// line as it comes.
class RunningProgram {
public:
	bool Start(const std::string& program, const std::vector<std::string>& variables)
	{
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
			return false;
		// Ours replace the bench's own (HOME above all).
		std::vector<std::string> environment = variables;
		for (char** entry = environ; *entry != nullptr; entry++) {
			std::string name = std::string(*entry).substr(0, std::strcspn(*entry, "=") + 1);
			bool replaced = false;
			for (const std::string& variable : variables)
				replaced |= variable.compare(0, name.size(), name) == 0;
			if (!replaced)
				environment.push_back(*entry);
		}
		std::vector<char*> env;
		for (std::string& entry : environment)
			env.push_back(entry.data());
		env.push_back(nullptr);
		std::string path = program;
		char* argv[] = { path.data(), nullptr };
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		int error = posix_spawn(&fPid, argv[0], &actions, nullptr, argv, env.data());
		posix_spawn_file_actions_destroy(&actions);
		close(ends[1]);
		fOut = ends[0];
		return error == 0;
	}

	~RunningProgram() { Stop(); }

	// Ends it and waits: it writes its settings as it goes.
	void Stop()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			waitpid(fPid, nullptr, 0);
		}
		fPid = -1;
		if (fOut >= 0)
			close(fOut);
		fOut = -1;
	}

	// The next line that starts with prefix, or "" when none comes in time.
	std::string WaitForLine(const std::string& prefix)
	{
		auto deadline = Clock::now() + kDeadline;
		while (true) {
			size_t end;
			while ((end = fBuffer.find('\n')) != std::string::npos) {
				std::string line = fBuffer.substr(0, end);
				fBuffer.erase(0, end + 1);
				if (line.compare(0, prefix.size(), prefix) == 0)
					return line;
			}
			auto left
			    = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
			struct pollfd wait = { fOut, POLLIN, 0 };
			if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
				return std::string();
			char bytes[4096];
			ssize_t got = read(fOut, bytes, sizeof(bytes));
			if (got <= 0)
				return std::string();
			fBuffer.append(bytes, size_t(got));
		}
	}

private:
	pid_t fPid = -1;
	int fOut = -1;
	std::string fBuffer;
};

struct Figure {
	std::vector<double> ours;
	std::vector<double> server;

	void Print(const char* name, double anchor) const
	{
		double total = bench_setup::Median(ours);
		double served = bench_setup::Median(server);
		std::printf("%s: people-zem %.1f ms (the server %.1f ms of it, ours %.1f ms), "
		            "vdirsyncer %.1f ms, ratio %.2f\n",
		    name, total, served, total - served, anchor, total / anchor);
	}
};

// One sync of the running program after change(), made here so that no
// process start is timed: from the change to the server's answer to the
// PUT (when sent is given) and to the program's line, less the debounce.
void
MeasureRunning(RunningProgram& program, ServerLog& log, const std::function<void()>& change,
    const std::string& expected, Figure* figure, Figure* sent = nullptr)
{
	log.Mark();
	auto start = Clock::now();
	change();
	if (sent != nullptr) {
		if (!log.WaitFor("PUT response status"))
			throw std::runtime_error("nothing was sent");
		sent->ours.push_back(MsSince(start) - kDebounceMs);
		sent->server.push_back(log.ServerMs());
	}
	std::string line = program.WaitForLine("sync: ");
	double ms = MsSince(start) - kDebounceMs;
	if (line.find(expected) == std::string::npos)
		throw std::runtime_error("unexpected: " + line);
	figure->ours.push_back(ms);
	figure->server.push_back(log.ServerMs());
}

// The sync token machine name's state holds.
std::string
TokenOf(const std::string& name)
{
	std::ifstream file(HomeOf(name) + "/state/people-zem/sync.state", std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	std::string text = bytes.str();
	size_t at = text.find("\ntoken ");
	if (at == std::string::npos)
		return std::string();
	size_t newline = text.find('\n', at + 1);
	size_t length = size_t(std::atol(text.c_str() + at + 7));
	return text.substr(newline + 1, length);
}

// curl's own time for a request, beside the server's time for it from its
// log: what the server spends outside its count. Median of five.
void
PrintFloor(ServerLog& log, const char* name, const std::string& method, int depth,
    const std::string& body, const std::string& book)
{
	std::vector<double> curl, server;
	for (int run = 0; run < 5; run++) {
		log.Mark();
		std::string out = gRoot + "/curl.time";
		Timed("curl -s -f -o /dev/null -w '%{time_total}' -u alice:secret -X " + method
		    + " -H 'Depth: " + std::to_string(depth)
		    + "' -H 'Content-Type: application/xml' --data '<?xml version=\"1.0\" "
		      "encoding=\"utf-8\"?>"
		    + body + "' " + book + " >" + out);
		std::ifstream time(out);
		double seconds = 0;
		time >> seconds;
		curl.push_back(seconds * 1000);
		log.WaitFor(method + " response status");
		server.push_back(log.ServerMs());
	}
	std::printf("  floor: curl's %s %.1f ms (the server %.1f ms of it)\n", name,
	    bench_setup::Median(curl), bench_setup::Median(server));
}

// The request the running program makes when nothing changed (the book's
// change tag), and the report it replaces (sync-collection with the token).
void
PrintRequestFloors(ServerLog& log, const std::string& book, const std::string& token)
{
	PrintFloor(log, "PROPFIND of the change tag", "PROPFIND", 0,
	    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
	    "<cs:getctag/></d:prop></d:propfind>",
	    book);
	PrintFloor(log, "sync-collection report with the token", "REPORT", 0,
	    "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + token
	        + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
	          "</d:sync-collection>",
	    book);
}

void
PrintCommand(const char* name, double ours, double server, double anchor)
{
	std::printf("%s: people-zem %.1f ms (the server %.1f ms of it), vdirsyncer %.1f ms, "
	            "ratio %.2f\n",
	    name, ours, server, anchor, ours / anchor);
}

// Stops the server and removes the scratch folder however the run ends.
struct Scratch {
	~Scratch()
	{
		if (std::system(("kill $(cat " + gRoot + "/radicale.pid 2>/dev/null) 2>/dev/null").c_str())
		    != 0) {
			// Not started, or gone already.
		}
		std::filesystem::remove_all(gRoot);
	}
};

int
Run(int count, int runs)
{
	Scratch scratch;
	std::string program = std::string(ZEM_BINARY_DIR) + "/people-zem";
	int port = FreePort();
	std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";
	std::string book = root + "alice/book/";
	Write(gRoot + "/users", "alice:secret\n");
	// At the info level Radicale says when it is ready and how long each
	// request took it.
	Write(gRoot + "/radicale.conf",
	    "[server]\nhosts = 127.0.0.1:" + std::to_string(port) + "\n[auth]\ntype = htpasswd\n"
	        + "htpasswd_filename = " + gRoot + "/users\nhtpasswd_encryption = plain\n"
	        + "[storage]\nfilesystem_folder = " + gRoot + "/storage\n[rights]\ntype = owner_only\n"
	        + "[logging]\nlevel = info\n");
	ServerLog log(gRoot + "/radicale.log");
	Timed("HOME=" + gRoot + " radicale --config " + gRoot + "/radicale.conf >>" + gRoot
	    + "/radicale.log 2>&1 & echo $! >" + gRoot + "/radicale.pid");
	if (!log.WaitFor("Radicale server ready"))
		throw std::runtime_error("radicale does not start");
	Timed("curl -s -f -o /dev/null -u alice:secret -X MKCOL -H 'Content-Type: application/xml' "
	      "--data '<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
	      "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype><collection/>"
	      "<C:addressbook/></resourcetype></prop></set></mkcol>' "
	    + book);

	std::string cards;
	for (int at = 0; at < count; at++) {
		std::string n = std::to_string(at);
		cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:Person " + n
		    + "\r\nTEL;TYPE=home:+47 " + n + "\r\nEMAIL:p" + n + "@example.org\r\nADR;TYPE=home:;;"
		    + n + " Main St;Oslo;;0150;Norway\r\nEND:VCARD\r\n";
	}
	Write(gRoot + "/cards.vcf", cards);
	Configure("a", root);
	Configure("b", root);
	Timed(Env("a") + program + " --import " + gRoot + "/cards.vcf >/dev/null");
	double upload = Timed(Env("a") + program + " --sync >/dev/null");

	std::string vds = gRoot + "/vds";
	Write(vds + "/config",
	    "[general]\nstatus_path = \"" + vds + "/status/\"\n[pair contacts]\na = \"remote\"\n"
	        + "b = \"local\"\ncollections = null\n[storage remote]\ntype = \"carddav\"\n"
	        + "url = \"" + book + "\"\nusername = \"alice\"\npassword = \"secret\"\n"
	        + "[storage local]\ntype = \"filesystem\"\npath = \"" + vds + "/cards/\"\n"
	        + "fileext = \".vcf\"\n");
	std::filesystem::create_directories(vds + "/cards");
	std::string vdirsyncer = "HOME=" + vds + " vdirsyncer -v ERROR -c " + vds + "/config ";
	Timed(vdirsyncer + "discover >/dev/null 2>&1 </dev/null");

	log.Mark();
	double first = Timed(Env("b") + program + " --sync >/dev/null");
	double firstServer = log.ServerMs();
	double firstAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");
	// Once more first: files written by the first sync are read once
	// more, since a change time that recent cannot be trusted yet.
	Timed(Env("b") + program + " --sync >/dev/null");
	log.Mark();
	double idle = Timed(Env("b") + program + " --sync >/dev/null");
	double idleServer = log.ServerMs();
	double idleAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");
	double start = Timed(Env("b") + program + " --version >/dev/null");
	std::string person7 = HomeOf("b") + "/home/people/Person 7";
	Timed("setfattr -n user.META:city -v Bergen '" + person7 + "'");
	log.Mark();
	double one = Timed(Env("b") + program + " --sync >/dev/null");
	double oneServer = log.ServerMs();
	double oneAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");

	// The running program: its first sync after the window is painted,
	// then syncs after changes.
	RunningProgram running;
	if (!running.Start(program, Variables("b")) || running.WaitForLine("sync: ").empty())
		throw std::runtime_error("the running program does not sync");
	Figure alike, changed, sent;
	std::vector<double> alikeAnchor, changedAnchor;
	for (int run = 0; run < runs; run++) {
		std::string hidden = HomeOf("b") + "/home/people/.bench-" + std::to_string(run);
		MeasureRunning(
		    running, log,
		    [&] { close(open(hidden.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)); },
		    "0 sent, 0 received", &alike);
		alikeAnchor.push_back(Timed(vdirsyncer + "sync >/dev/null 2>&1"));
		std::string city = "Bergen " + std::to_string(run);
		MeasureRunning(
		    running, log,
		    [&] { setxattr(person7.c_str(), "user.META:city", city.c_str(), city.size() + 1, 0); },
		    "1 sent, 0 received", &changed, &sent);
		changedAnchor.push_back(Timed(vdirsyncer + "sync >/dev/null 2>&1"));
	}

	std::printf("contacts: %d; load %s\n", count, bench_setup::Load().c_str());
	std::printf("first sync sending all from A: people-zem %.1f ms\n", upload);
	PrintCommand("--sync receiving all", first, firstServer, firstAnchor);
	PrintCommand("--sync with nothing changed", idle, idleServer, idleAnchor);
	PrintCommand(
	    "--sync sending one changed contact (vdirsyncer: receiving it)", one, oneServer, oneAnchor);
	std::printf("  floor: people-zem --version %.1f ms\n", start);
	std::printf("running program, median of %d, after its %d ms debounce:\n", runs, kDebounceMs);
	alike.Print("  sync with nothing changed", bench_setup::Median(alikeAnchor));
	PrintRequestFloors(log, book, TokenOf("b"));
	sent.Print("  one changed contact sent (the server's answer to its PUT; vdirsyncer: "
	           "receiving it)",
	    bench_setup::Median(changedAnchor));
	changed.Print("  the whole sync sending it", bench_setup::Median(changedAnchor));
	// Before the folder goes: it writes its settings as it ends.
	running.Stop();
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if (bench_setup::ReRunUnderXvfb(argv))
		return 1;
	char folder[] = "/tmp/zem-sync-bench-XXXXXX";
	gRoot = mkdtemp(folder);
	try {
		return Run(argc > 1 ? std::atoi(argv[1]) : 1000, argc > 2 ? std::atoi(argv[2]) : 5);
	} catch (const std::exception& error) {
		std::fprintf(stderr, "%s\n", error.what());
		return 1;
	}
}
