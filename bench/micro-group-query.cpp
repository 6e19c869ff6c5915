// A micro-benchmark, in-process: a person window's own MenusBeginning,
// which fills the group menu from the attribute index, on the in-memory
// screen, against a walk that reads "META:group" from every file, on a
// synthetic home folder of 200,000 files (1,000,000 with --large) of which
// 5% are Person files. Prints "name: value" lines; needs no arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>
#include <server/DisplayServer.h>
#include <storage/AttributeIndex.h>
#include <storage/IndexStore.h>
#include <support/OS.h>

#include "BenchTree.h"
#include "person/GroupNames.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace {

constexpr const char* kGroupAttribute = "META:group";
constexpr const char* kGroupXattr = "user.META:group";
constexpr bigtime_t kWalkTimeout = 600000000;

struct Options {
	int files = 200000;
	bool keep = false;
};

double
Milliseconds(bigtime_t microseconds)
{
	return double(microseconds) / 1000.0;
}

double
Median(std::vector<double> samples)
{
	std::sort(samples.begin(), samples.end());
	return samples[samples.size() / 2];
}

size_t
HeapInUse()
{
	struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// The menu's rule: a value up to its first NUL, split at commas, blanks
// after a comma skipped; values of zero or one byte hold no name.
void
AddGroupNames(const std::string& value, std::set<std::string>* names)
{
	if (value.size() <= 1)
		return;
	std::string text = value.substr(0, value.find('\0'));
	size_t start = 0;
	for (;;) {
		size_t comma = text.find(',', start);
		names->insert(text.substr(start, comma - start));
		if (comma == std::string::npos)
			return;
		start = comma + 1;
		while (start < text.size() && text[start] == ' ')
			start++;
	}
}

// What the index alone costs the menu: its values, split into names.
std::set<std::string>
IndexValues()
{
	std::vector<std::string> values;
	AttributeIndex::Default()->Values(kGroupAttribute, &values);
	std::set<std::string> names;
	for (const std::string& value : values)
		AddGroupNames(value, &names);
	return names;
}

// Sends standard output to /dev/null while it lives, so that what the
// program's objects print does not mix with the figures.
class QuietOutput {
public:
	QuietOutput()
	{
		fflush(stdout);
		fSaved = dup(STDOUT_FILENO);
		int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if (null >= 0) {
			dup2(null, STDOUT_FILENO);
			close(null);
		}
	}
	~QuietOutput()
	{
		fflush(stdout);
		if (fSaved >= 0) {
			dup2(fSaved, STDOUT_FILENO);
			close(fSaved);
		}
	}
	QuietOutput(const QuietOutput&) = delete;
	QuietOutput& operator=(const QuietOutput&) = delete;

private:
	int fSaved = -1;
};

// A shown person window on the in-memory screen, with the application
// object and the preferences it needs; gone again with the object.
class PersonMenuWindow {
public:
	PersonMenuWindow()
	{
		QuietOutput quiet;
		DisplayServer::Default()->ConnectHeadless();
		fApplication = std::make_unique<BApplication>(
		    "application/x-vnd.zem-group-query", B_MULTIPLE_LAUNCH);
		gPrefs = new Preferences;
		fWindow = new PeopleWindow(BRect(19, 19, 400, 100), "New Person", nullptr);
		fWindow->Show();
		fWindow->Sync();
	}
	~PersonMenuWindow()
	{
		QuietOutput quiet;
		BMessenger window(fWindow);
		if (fWindow->Lock())
			fWindow->Quit();
		while (window.IsValid())
			snooze(1000);
		delete gPrefs;
		gPrefs = nullptr;
	}
	PersonMenuWindow(const PersonMenuWindow&) = delete;
	PersonMenuWindow& operator=(const PersonMenuWindow&) = delete;

	// The timed part: what the window does before its menu opens.
	void MenusBeginning()
	{
		fWindow->Lock();
		fWindow->MenusBeginning();
		fWindow->Unlock();
	}

	// The names the group menu holds now.
	std::set<std::string> GroupNames()
	{
		std::set<std::string> names;
		fWindow->Lock();
		BPopUpMenu* menu = fWindow->View()->GroupPopUpMenu();
		for (int32 index = 0; index < menu->CountItems(); index++) {
			if (menu->ItemAt(index)->IsEnabled())
				names.insert(menu->ItemAt(index)->Label());
		}
		fWindow->Unlock();
		return names;
	}

private:
	std::unique_ptr<BApplication> fApplication;
	PeopleWindow* fWindow = nullptr;
};

void
NaiveWalk(const std::string& folder, std::set<std::string>* names)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return;
	char buffer[4096];
	while (const struct dirent* entry = readdir(dir)) {
		if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
			continue;
		std::string path = folder + "/" + entry->d_name;
		if (entry->d_type == DT_DIR) {
			NaiveWalk(path, names);
			continue;
		}
		if (entry->d_type != DT_REG)
			continue;
		ssize_t size = lgetxattr(path.c_str(), kGroupXattr, buffer, sizeof(buffer));
		if (size >= 0)
			AddGroupNames(std::string(buffer, size_t(size)), names);
	}
	closedir(dir);
}

Options
ParseOptions(int argc, char** argv)
{
	Options options;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--large") == 0)
			options.files = 1000000;
		else if (strcmp(argv[i], "--keep") == 0)
			options.keep = true;
		else {
			fprintf(stderr, "usage: %s [--large] [--keep]\n", argv[0]);
			exit(2);
		}
	}
	return options;
}

// Builds the index once from scratch, so that the timed start finds a
// cache, as every start after the first does.
double
FirstWalk(const AttributeIndexConfig& config)
{
	AttributeIndex index(config);
	bigtime_t start = system_time();
	index.Start();
	index.WaitForState(IndexState::kComplete, kWalkTimeout);
	double elapsed = Milliseconds(system_time() - start);
	index.Stop();
	return elapsed;
}

} // namespace

int
main(int argc, char** argv)
{
	Options options = ParseOptions(argc, argv);
	const char* tmp = getenv("TMPDIR");
	std::string pattern
	    = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/group-query-XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr) {
		perror("mkdtemp");
		return 1;
	}
	const std::string base = pattern;
	const std::string home = base + "/home";
	setenv("HOME", home.c_str(), 1);
	setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
	// The window's settings and single-launch socket stay in the scratch.
	setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
	std::filesystem::create_directories(base + "/config");
	std::filesystem::create_directories(base + "/run");
	chmod((base + "/run").c_str(), 0700);
	bigtime_t start = system_time();
	std::filesystem::create_directories(home);
	if (!bench_tree::Build(home, options.files)) {
		fprintf(stderr, "cannot build the tree in %s: %s\n", base.c_str(), strerror(errno));
		return 1;
	}
	printf("files: %d\n", options.files);
	printf("person-files: %d\n",
	    (options.files + bench_tree::kPersonEvery - 1) / bench_tree::kPersonEvery);
	printf("tree-build-ms: %.0f\n", Milliseconds(system_time() - start));

	std::vector<double> naive;
	std::set<std::string> walked;
	for (int run = 0; run < 3; run++) {
		walked.clear();
		start = system_time();
		NaiveWalk(home, &walked);
		naive.push_back(Milliseconds(system_time() - start));
	}
	double naiveMs = Median(naive);

	printf("index-first-walk-ms: %.1f\n", FirstWalk(AttributeIndex::DefaultConfig()));
	{
		IndexSnapshot snapshot;
		start = system_time();
		IndexStore::Load(AttributeIndex::DefaultCacheFile(), &snapshot);
		printf("cache-decode-ms: %.1f\n", Milliseconds(system_time() - start));
		struct stat info;
		stat(AttributeIndex::DefaultCacheFile().c_str(), &info);
		printf("cache-file-kib: %.0f\n", double(info.st_size) / 1024.0);
	}
	size_t heapBefore = HeapInUse();
	start = system_time();
	GroupNames::StartIndex();
	AttributeIndex& index = *AttributeIndex::Default();
	index.WaitForState(IndexState::kCached, kWalkTimeout);
	double loadMs = Milliseconds(system_time() - start);
	index.WaitForState(IndexState::kComplete, kWalkTimeout);
	double memoryMib = double(HeapInUse() - heapBefore) / (1024.0 * 1024.0);

	std::vector<double> values;
	for (int run = 0; run < 101; run++) {
		start = system_time();
		IndexValues();
		values.push_back(Milliseconds(system_time() - start));
	}
	std::vector<double> menus;
	std::set<std::string> names;
	{
		PersonMenuWindow window;
		for (int run = 0; run < 101; run++) {
			start = system_time();
			window.MenusBeginning();
			menus.push_back(Milliseconds(system_time() - start));
		}
		names = window.GroupNames();
	}
	double menusMs = Median(menus);

	printf("menus-beginning-ms: %.3f\n", menusMs);
	printf("naive-walk-ms: %.1f\n", naiveMs);
	printf("index-values-ms: %.3f\n", Median(values));
	printf("speed-up: %.0f\n", naiveMs / menusMs);
	printf("index-memory-mib: %.2f\n", memoryMib);
	printf("index-load-ms: %.1f\n", loadMs);
	printf("group-names: %zu\n", names.size());
	printf("results-equal: %s\n", names == walked ? "yes" : "no");

	index.Stop();
	if (!options.keep)
		std::filesystem::remove_all(base);
	else
		printf("tree-kept: %s\n", base.c_str());
	return names == walked ? 0 : 1;
}
