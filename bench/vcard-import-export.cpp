// Import of 10,000 vCards into ~/people (durable: each batch flushed once)
// and export of those 10,000 contacts, as users run them: the real
// people-zem, timed from outside with its CPU time and peak RSS, each
// beside cat of the same bytes in the same run. Run by hand:
//   build/bench/vcard-import-export [COUNT]
// It prints "name: value" lines; ratios are people-zem over cat.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
	double seconds = 0;
	double cpu = 0;
	long maxRssKiB = 0;
	int status = -1;
};

// Runs the words with stdout to outPath; wall time, CPU and RSS of the child.
Run
Measure(const std::vector<std::string>& words, const std::string& outPath)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(
	    &actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	Run run;
	auto start = std::chrono::steady_clock::now();
	pid_t child = 0;
	if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
		return run;
	int status = 0;
	struct rusage usage { };
	wait4(child, &status, 0, &usage);
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
	    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
	run.maxRssKiB = usage.ru_maxrss;
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	posix_spawn_file_actions_destroy(&actions);
	return run;
}

std::string
Cards(int count)
{
	std::string bytes;
	for (int index = 0; index < count; index++) {
		std::string n = std::to_string(index);
		bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\n"
		         "UID:urn:uuid:00000000-0000-4000-8000-"
		    + std::string(12 - n.size(), '0') + n + "\r\nFN:Person Number " + n + "\r\nN:Number "
		    + n
		    + ";Person;;;\r\nORG:Example\\, Inc.;Sales\r\n"
		      "ADR;TYPE=work:;;"
		    + n + " Main Street;Any Town;CA;91921;U.S.A.\r\nTEL;TYPE=home:+1 555 " + n
		    + "\r\nTEL;TYPE=work,voice:+1 555 9" + n + "\r\nEMAIL;TYPE=internet:person" + n
		    + "@example.org\r\nCATEGORIES:Friends,Work\r\nNOTE:Met at the conference\\, "
		      "talked about vCards.\r\nEND:VCARD\r\n";
	}
	return bytes;
}

void
Report(const char* what, const Run& zem, const Run& cat)
{
	std::printf("%s_s: %.3f\n", what, zem.seconds);
	std::printf("%s_cpu_s: %.3f\n", what, zem.cpu);
	std::printf("%s_max_rss_kib: %ld\n", what, zem.maxRssKiB);
	std::printf("%s_cat_s: %.4f\n", what, cat.seconds);
	std::printf("%s_ratio_to_cat: %.1f\n", what, cat.seconds > 0 ? zem.seconds / cat.seconds : 0);
	if (zem.status != 0)
		std::printf("%s_exit_status: %d\n", what, zem.status);
}

} // namespace

int
main(int argc, char** argv)
{
	int count = argc > 1 ? std::atoi(argv[1]) : 10000;
	// The program sits in the build folder, one above this benchmark.
	std::string program
	    = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string()
	    + "/people-zem";
	char pattern[] = "/tmp/zem-bench-vcard-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return 1;
	std::string folder = pattern;
	std::string home = folder + "/home";
	std::filesystem::create_directories(home);
	setenv("HOME", home.c_str(), 1);
	unsetenv("DISPLAY");
	std::string input = folder + "/cards.vcf";
	std::ofstream(input, std::ios::binary) << Cards(count);
	std::printf(
	    "cards: %d\ncard_bytes: %lld\n", count, (long long)std::filesystem::file_size(input));

	Run catIn = Measure({ "/bin/cat", input }, folder + "/cat-in.vcf");
	Run import = Measure({ program, "--import", input }, folder + "/import.txt");
	Report("import", import, catIn);

	Run reimport = Measure({ program, "--import", input }, folder + "/reimport.txt");
	Report("reimport_unchanged", reimport, catIn);

	std::string output = folder + "/out.vcf";
	Run exportRun = Measure({ program, "--export", "-" }, output);
	Run catOut = Measure({ "/bin/cat", output }, folder + "/cat-out.vcf");
	std::printf("export_bytes: %lld\n", (long long)std::filesystem::file_size(output));
	Report("export", exportRun, catOut);

	std::error_code error;
	std::filesystem::remove_all(folder, error);
	return 0;
}
