#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <set>
#include <string_view>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <storage/AttributeIndex.h>
#include <support/TextFile.h>

namespace {

// How often a walk folds in the notices that arrived while it ran before it
// publishes anyway; bounds the delay under a steady stream of changes,
// whose rest the event loop then handles.
constexpr int32 kCatchUpRounds = 16;

// A walk's threads when the config leaves it open. The work is mostly the
// kernel's (a stat per file); more threads finish sooner but cost more CPU
// for the same work (200,000 files: 0.50 s on one or two, 0.70 s on eight).
constexpr unsigned kMaxWalkThreads = 2;

// The nice value of the index's threads.
constexpr int kBackgroundNice = 10;

// The share of one core that looking at unwatched folders may take.
constexpr double kRecheckShare = 0.05;

// Names found during the first walk reach readers at most this often.
constexpr bigtime_t kNamesInterval = 50000;

// The watch budget: a quarter of the system's limit, at most this many.
constexpr int32 kMaxWatchBudget = 8192;

// A walk that could not read every folder is tried again after this long,
// then twice as long each time, up to a minute.
constexpr bigtime_t kFirstRetryDelay = 1000000;
constexpr bigtime_t kLastRetryDelay = 60000000;

int64
WallClockNanoseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bigtime_t
ThreadCpuTime()
{
	struct timespec used;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
	return bigtime_t(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

std::string
HomeFolder()
{
	const char* home = getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return home;
	const struct passwd* user = getpwuid(getuid());
	return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

// An XDG folder from the environment; a relative one is to be ignored, like
// an unset one.
std::string
XdgFolder(const char* variable, const char* fallback)
{
	const char* value = getenv(variable);
	return value != nullptr && value[0] == '/' ? value : HomeFolder() + "/" + fallback;
}

void
SortUnique(std::vector<std::string>& paths)
{
	std::sort(paths.begin(), paths.end());
	paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// True for an absolute path in the form the walk writes: no empty, "." or
// ".." component and no trailing slash. Anything else in a cache was not
// written by the index, and ".." could reach outside the home folder while
// still starting with its name.
bool
IsNormalPath(const std::string& path)
{
	if (path.empty() || path[0] != '/' || (path.size() > 1 && path.back() == '/'))
		return false;
	for (size_t start = 1; start < path.size();) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		std::string_view part(path.data() + start, end - start);
		if (part.empty() || part == "." || part == "..")
			return false;
		start = end + 1;
	}
	return true;
}

std::string
Resolved(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::mutex&
DefaultLock()
{
	static std::mutex sLock;
	return sLock;
}

std::shared_ptr<AttributeIndex>&
DefaultIndex()
{
	static std::shared_ptr<AttributeIndex> sIndex;
	return sIndex;
}

// Runs work(first, last, part) over count items in up to threads shares,
// part 0 on this thread: a check of thousands of paths is worth the cores.
template <typename Work>
void
InShares(size_t count, size_t threads, const Work& work)
{
	threads = std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
	size_t share = (count + threads - 1) / threads;
	std::vector<std::thread> helpers;
	for (size_t i = 1; i < threads; i++)
		helpers.emplace_back([&, i] { work(i * share, std::min(count, (i + 1) * share), i); });
	work(0, std::min(count, share), size_t(0));
	for (std::thread& helper : helpers)
		helper.join();
}

// Whether each folder the snapshot knew is still there, the same folder,
// and unmodified since: an entry made, removed or renamed in a folder moves
// its modification time; attribute changes are the file checks' business.
bool
FoldersUnchangedSince(const IndexSnapshot& snapshot, size_t threads)
{
	std::atomic<bool> changed = false;
	InShares(snapshot.folders.size(), threads, [&](size_t first, size_t last, size_t) {
		for (size_t i = first; i < last && !changed.load(std::memory_order_relaxed); i++) {
			const IndexFolder& folder = snapshot.folders[i];
			struct statx probe;
			// The change time, which moves with every entry made, removed or
			// renamed, and which no copy that keeps times (cp -a, rsync -a)
			// can set back as it sets back the modification time.
			if (statx(AT_FDCWD, folder.path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
			        STATX_TYPE | STATX_INO | STATX_CTIME, &probe)
			        != 0
			    || !S_ISDIR(probe.stx_mode) || probe.stx_ino != folder.node) {
				changed = true;
				return;
			}
			int64 time = int64(probe.stx_ctime.tv_sec) * 1000000000 + probe.stx_ctime.tv_nsec;
			if (time >= snapshot.takenAt - IndexBaseline::kChangeClockSlack) {
				changed = true;
				return;
			}
		}
	});
	return !changed;
}

} // namespace

AttributeIndex::AttributeIndex(AttributeIndexConfig config)
    : fConfig(std::move(config))
    , fSplitter(
          fConfig.splitValue ? std::make_shared<const ValueSplitter>(fConfig.splitValue) : nullptr)
    , fWalker(fConfig.attributes,
          fConfig.threads > 0
              ? fConfig.threads
              : int32(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWalkThreads)))
    , fTable(fSplitter, fConfig.namedAttributes)
{
	fWalker.SetCancelFlag(&fQuit);
	fWalker.SetFolderHook(
	    [this](const std::string& folder, uint64 node) { WatchFolder(folder, node); });
	fWalker.SetFoundHook([this](const std::vector<IndexedFile>& files) { TakeFound(files); });
	if (fConfig.watchLimit >= 0)
		fWatcher.SetWatchLimit(fConfig.watchLimit);
}

AttributeIndex::~AttributeIndex() { Stop(); }

// #pragma mark - The program's index

std::shared_ptr<AttributeIndex>
AttributeIndex::Default()
{
	std::lock_guard<std::mutex> lock(DefaultLock());
	return DefaultIndex();
}

status_t
AttributeIndex::StartDefault(AttributeIndexConfig config)
{
	std::shared_ptr<AttributeIndex> old;
	{
		std::lock_guard<std::mutex> lock(DefaultLock());
		old = DefaultIndex();
		if (old != nullptr && old->fConfig.root == config.root
		    && old->fConfig.cacheFile == config.cacheFile)
			return B_OK;
		DefaultIndex() = nullptr;
	}
	// Stopped here, so that whoever drops the last reference to it later
	// does not wait for its thread or its cache.
	if (old != nullptr)
		old->Stop();
	auto index = std::make_shared<AttributeIndex>(std::move(config));
	status_t status = index->Start();
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> lock(DefaultLock());
	DefaultIndex() = index;
	return B_OK;
}

void
AttributeIndex::StopDefault()
{
	std::shared_ptr<AttributeIndex> index;
	{
		std::lock_guard<std::mutex> lock(DefaultLock());
		index.swap(DefaultIndex());
	}
	if (index != nullptr)
		index->Stop();
}

void
AttributeIndex::NoteChangedInDefault(const char* path)
{
	if (std::shared_ptr<AttributeIndex> index = Default())
		index->NoteChanged(path);
}

AttributeIndexConfig
AttributeIndex::DefaultConfig()
{
	AttributeIndexConfig config;
	config.root = HomeFolder();
	config.cacheFile = DefaultCacheFile();
	config.attributes = { "META:group" };
	// Caches churn and hold no contacts; a contact in the trash is in
	// nobody's group.
	std::string uid = std::to_string(getuid());
	config.excluded = { XdgFolder("XDG_CACHE_HOME", ".cache"),
		XdgFolder("XDG_DATA_HOME", ".local/share") + "/Trash", config.root + "/.Trash-" + uid,
		config.root + "/.Trash/" + uid };
	return config;
}

std::string
AttributeIndex::DefaultCacheFile()
{
	return XdgFolder("XDG_CACHE_HOME", ".cache") + "/people-zem/attribute-index";
}

// #pragma mark - Life cycle

status_t
AttributeIndex::Start()
{
	if (fThread.joinable())
		return B_OK;
	status_t status = ResolveRoot();
	if (status != B_OK)
		return status;
	fWatcher.SetBudget(Budget());
	if (fWatcher.InitCheck() != B_OK) {
		fNotices = false;
		NoteUnwatched(BStatusString(fWatcher.InitCheck()));
	}
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTracking = true;
		fCacheTried = false;
	}
	fQuit = false;
	fThread = std::thread([this] { Run(); });
	return B_OK;
}

status_t
AttributeIndex::ResolveRoot()
{
	char resolved[PATH_MAX];
	if (realpath(fConfig.root.c_str(), resolved) == nullptr)
		return BStatusFromErrno(errno);
	fRoot = resolved;
	struct stat info;
	if (lstat(fRoot.c_str(), &info) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	status_t status = IndexWalker::IdentifyMount(fRoot, &fMount);
	if (status != B_OK)
		return status;
	fRootNode = info.st_ino;
	fExcluded.clear();
	for (const std::string& folder : fConfig.excluded)
		fExcluded.push_back(Resolved(folder));
	fWalker.SetExcluded(fExcluded);
	return B_OK;
}

void
AttributeIndex::Stop()
{
	if (!fThread.joinable())
		return;
	fQuit = true;
	fWatcher.Wake();
	fThread.join();
	SaveCache();
}

// #pragma mark - Answers

status_t
AttributeIndex::Query(const char* attribute, std::vector<AttributeIndexEntry>* entries) const
{
	int32 slot = Slot(attribute);
	if (slot < 0)
		return B_NAME_NOT_FOUND;
	NoteAsked();
	std::lock_guard<std::mutex> lock(fLock);
	fTable.Collect(size_t(slot), entries);
	return fState == IndexState::kStarting ? B_BUSY : B_OK;
}

status_t
AttributeIndex::Files(std::vector<IndexedFile>* files) const
{
	NoteAsked();
	std::lock_guard<std::mutex> lock(fLock);
	*files = fTable.Files();
	return fState == IndexState::kStarting ? B_BUSY : B_OK;
}

int32
AttributeIndex::AddChangeListener(ChangeListener listener)
{
	std::lock_guard<std::mutex> lock(fListenerLock);
	int32 id = fNextListener++;
	fListeners.emplace_back(id, std::move(listener));
	return id;
}

void
AttributeIndex::RemoveChangeListener(int32 id)
{
	std::lock_guard<std::mutex> lock(fListenerLock);
	std::erase_if(fListeners, [id](const auto& entry) { return entry.first == id; });
}

// Called without fLock after the table may have changed.
void
AttributeIndex::TellListeners()
{
	std::lock_guard<std::mutex> lock(fListenerLock);
	uint64 generation = fContentGeneration.load();
	if (generation == fToldGeneration)
		return;
	fToldGeneration = generation;
	for (const auto& [id, listener] : fListeners)
		listener();
}

IndexTable
AttributeIndex::NewTable() const
{
	return IndexTable(fSplitter, fConfig.namedAttributes);
}

status_t
AttributeIndex::Values(const char* attribute, std::vector<std::string>* values) const
{
	int32 slot = Slot(attribute);
	if (slot < 0)
		return B_NAME_NOT_FOUND;
	NoteAsked();
	std::lock_guard<std::mutex> lock(fLock);
	fTable.CollectValues(size_t(slot), values);
	return fState == IndexState::kStarting ? B_BUSY : B_OK;
}

status_t
AttributeIndex::Names(const char* attribute, NameList* names) const
{
	int32 slot = Slot(attribute);
	if (slot < 0)
		return B_NAME_NOT_FOUND;
	NoteAsked();
	std::lock_guard<std::mutex> lock(fNamesLock);
	static const NameList kNone = std::make_shared<const std::vector<std::string>>();
	*names = size_t(slot) < fNames.size() && fNames[size_t(slot)] != nullptr ? fNames[size_t(slot)]
	                                                                         : kNone;
	return fNamesReady ? B_OK : B_BUSY;
}

// The files a checked cache does not list are looked at only once someone
// asks what the index holds: until then nothing shown depends on them.
void
AttributeIndex::NoteAsked() const
{
	if (fOthersAsked.load(std::memory_order_relaxed) || fOthersAsked.exchange(true))
		return;
	if (fOthersStale.load())
		fWatcher.Wake();
}

void
AttributeIndex::NoteChanged(const char* path)
{
	std::string normalized;
	if (path == nullptr || !fThread.joinable() || !InScope(path, &normalized))
		return;
	ExamineFile(normalized);
}

IndexState
AttributeIndex::State() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fState;
}

bool
AttributeIndex::WaitForState(IndexState state, bigtime_t timeout) const
{
	std::unique_lock<std::mutex> lock(fLock);
	return fStateChanged.wait_for(
	    lock, std::chrono::microseconds(timeout), [&] { return fState >= state; });
}

bool
AttributeIndex::WaitForCacheTried(bigtime_t timeout) const
{
	std::unique_lock<std::mutex> lock(fLock);
	return fStateChanged.wait_for(
	    lock, std::chrono::microseconds(timeout), [&] { return fCacheTried || fQuit; });
}

int32
AttributeIndex::CompletedWalks() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fWalks;
}

bool
AttributeIndex::WaitForWalks(int32 count, bigtime_t timeout) const
{
	std::unique_lock<std::mutex> lock(fLock);
	return fStateChanged.wait_for(
	    lock, std::chrono::microseconds(timeout), [&] { return fWalks >= count; });
}

bool
AttributeIndex::Watching() const
{
	if (!fNotices)
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	return fFolders.UnwatchedCount() == 0;
}

size_t
AttributeIndex::WatchCount() const
{
	return size_t(fWatcher.WatchCount());
}

size_t
AttributeIndex::Count() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTable.Count();
}

// #pragma mark - The cache

status_t
AttributeIndex::SaveCache()
{
	if (fConfig.cacheFile.empty() || !fConfig.writeCache)
		return B_OK;
	// One save at a time: they share the temporary file, and the later one
	// holds the newer table.
	std::lock_guard<std::mutex> saving(fSaveLock);
	IndexSnapshot snapshot;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fState != IndexState::kComplete)
			return B_NO_INIT;
		// With every folder watched and no notice waiting, the table is
		// current now; otherwise since the last look at the others.
		bool current = fNotices && fFolders.UnwatchedCount() == 0 && !fRewalk
		    && fRetryFolders.empty() && fPendingFolders.empty() && !fWatcher.HasEvents();
		snapshot.takenAt = current ? WallClockNanoseconds() : fCurrentSince;
		snapshot.files = fTable.Files();
		snapshot.folders = fFolders.All();
		fUnsaved = false;
	}
	// Files the table does not list are known without attributes only
	// since the last walk that looked at them.
	snapshot.othersSince
	    = fOthersStale ? std::min(fOthersSince.load(), snapshot.takenAt) : snapshot.takenAt;
	snapshot.root = fRoot;
	snapshot.rootDevice = fMount.device;
	snapshot.rootNode = fRootNode;
	snapshot.attributes = fConfig.attributes;
	// A home folder that is gone (a test's, at exit) leaves nothing worth
	// caching, and making the cache folder again would only leave litter.
	if (access(fRoot.c_str(), F_OK) != 0)
		return B_ENTRY_NOT_FOUND;
	status_t status = IndexStore::Save(fConfig.cacheFile, snapshot);
	if (status != B_OK && access(fRoot.c_str(), F_OK) == 0) {
		printf("attribute index: cannot write %s: %s\n", fConfig.cacheFile.c_str(),
		    BStatusString(status));
		fflush(stdout);
	}
	return status;
}

status_t
AttributeIndex::ReadCheckedCache(std::vector<IndexedFile>* files)
{
	if (fThread.joinable())
		return B_BUSY;
	status_t status = ResolveRoot();
	if (status != B_OK)
		return status;
	IndexSnapshot snapshot;
	const char* problem = nullptr;
	status = LoadChecked(&snapshot, files, &problem);
	if (status != B_OK)
		return status;
	if (!FoldersUnchangedSince(snapshot, size_t(fWalker.Threads()))) {
		files->clear();
		return B_OUTDATED_CACHE;
	}
	return B_OK;
}

status_t
AttributeIndex::LoadChecked(
    IndexSnapshot* snapshot, std::vector<IndexedFile>* valid, const char** problem) const
{
	if (fConfig.cacheFile.empty())
		return B_ENTRY_NOT_FOUND;
	status_t status = IndexStore::Load(fConfig.cacheFile, snapshot);
	if (status == B_ENTRY_NOT_FOUND)
		return status;
	if (status != B_OK)
		*problem = status == B_BAD_DATA ? "damaged, or no regular file" : BStatusString(status);
	else if (snapshot->root != fRoot || snapshot->rootDevice != fMount.device
	    || snapshot->rootNode != fRootNode)
		*problem = "made for another folder";
	else if (snapshot->attributes != fConfig.attributes)
		*problem = "made for other attributes";
	if (*problem != nullptr)
		return B_BAD_DATA;
	*valid = CheckCached(*snapshot);
	return B_OK;
}

void
AttributeIndex::LoadCache()
{
	IndexSnapshot snapshot;
	std::vector<IndexedFile> valid;
	const char* problem = nullptr;
	int64 reads = fWalker.AttributeReads();
	if (LoadChecked(&snapshot, &valid, &problem) != B_OK) {
		if (problem != nullptr) {
			printf("attribute index: ignoring the cache %s (%s); rebuilding it\n",
			    fConfig.cacheFile.c_str(), problem);
			fflush(stdout);
		}
		return;
	}
	fCacheUnchanged = fWalker.AttributeReads() == reads && valid.size() == snapshot.files.size();
	fBaselineFiles = valid.size();
	fBaselineFolders = snapshot.folders.size();
	// The checked cache is served first; the walk's baseline, which only
	// the background thread needs, is built after readers were told.
	InstallCached(std::move(valid), fCacheUnchanged ? snapshot.takenAt : 0);
	NoteCacheTried();
	BecomeBackground();
	if (!fConfig.walkAtStart)
		return;
	// The walk at start lists only the folders that changed; the files the
	// cache does not list wait until someone asks (WalkOthers). Its result
	// is merged against the table, which holds the cache's files now.
	fOthersSince = snapshot.othersSince;
	fOthersStale = true;
	std::vector<IndexedFile> identities;
	{
		std::lock_guard<std::mutex> lock(fLock);
		identities = fTable.Identities();
	}
	fBaseline = std::make_unique<IndexBaseline>(identities, snapshot.folders, snapshot.takenAt,
	    snapshot.othersSince, IndexBaseline::Scope::kChangedFolders);
}

void
AttributeIndex::BecomeBackground()
{
	setpriority(PRIO_PROCESS, id_t(gettid()), kBackgroundNice);
}

void
AttributeIndex::NoteCacheTried()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fCacheTried = true;
	}
	fStateChanged.notify_all();
}

std::vector<IndexedFile>
AttributeIndex::CheckCached(IndexSnapshot& snapshot) const
{
	// Each file costs a stat or two; spread them like a walk's folders.
	size_t threads = size_t(fWalker.Threads());
	std::vector<std::vector<IndexedFile>> valid(threads);
	InShares(snapshot.files.size(), threads, [&](size_t first, size_t last, size_t part) {
		CheckCachedRange(snapshot, first, last, &valid[part]);
	});
	for (size_t i = 1; i < threads; i++) {
		for (IndexedFile& file : valid[i])
			valid[0].push_back(std::move(file));
	}
	return std::move(valid[0]);
}

void
AttributeIndex::CheckCachedRange(
    IndexSnapshot& snapshot, size_t first, size_t last, std::vector<IndexedFile>* valid) const
{
	FileDescriptor root(open(fRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	if (!root.IsValid())
		return;
	// The cache lists files in path order, so neighbours share a folder,
	// which is opened once and each file looked at relative to it.
	std::string folderPath;
	bool opened = false;
	FileDescriptor folder;
	last = std::min(last, snapshot.files.size());
	for (size_t i = first; i < last && !fQuit; i++) {
		IndexedFile& file = snapshot.files[i];
		if (!MayServe(file.first))
			continue;
		size_t slash = file.first.find_last_of('/');
		if (!opened || folderPath.size() != slash
		    || file.first.compare(0, slash, folderPath) != 0) {
			folderPath.assign(file.first, 0, slash);
			folder = OpenBeneath(root.Get(), folderPath);
			opened = true;
		}
		FileProbe probe;
		if (!folder.IsValid()
		    || IndexWalker::ProbeAt(folder.Get(), file.first.c_str() + slash + 1, &probe) != 0
		    || !S_ISREG(probe.mode) || probe.device != fMount.device)
			continue;
		if (probe.Matches(file.second)
		    && probe.changed < snapshot.takenAt - IndexBaseline::kChangeClockSlack) {
			valid->push_back(std::move(file));
			continue;
		}
		IndexRecord fresh;
		if (fWalker.ReadFile(file.first, &fresh) == B_OK)
			valid->emplace_back(std::move(file.first), std::move(fresh));
	}
}

// The folder path (below the root) opened without following a link on the
// way or leaving the root's mount: a link among a cached path's folders
// could reach outside. Invalid when that cannot be done.
FileDescriptor
AttributeIndex::OpenBeneath(int root, const std::string& path) const
{
	if (path == fRoot || path.empty())
		return FileDescriptor(dup(root));
	std::string relative = path.substr(fRoot.size() + (fRoot == "/" ? 0 : 1));
	struct open_how how = {};
	how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
	int fd = int(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof(how)));
	if (fd >= 0 || errno != ENOSYS)
		return FileDescriptor(fd);
	// Kernels before 5.6: resolve the whole path to see that no link is on it.
	if (Resolved(path) != path)
		return FileDescriptor();
	return FileDescriptor(open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// True for a path the index could have written: normal, below the home
// folder and outside the folders left out.
bool
AttributeIndex::MayServe(const std::string& path) const
{
	return IsNormalPath(path) && path != fRoot && IndexTable::IsWithin(path, fRoot)
	    && !IsExcluded(path);
}

uint64
AttributeIndex::InstallCached(std::vector<IndexedFile>&& files, int64 unchangedTakenAt)
{
	IndexTable table = NewTable();
	table.Assign(std::move(files));
	bool installed = false;
	uint64 generation = Publish(
	    [&] {
		    if (fState != IndexState::kStarting)
			    return;
		    SwapTableLocked(table);
		    fState = IndexState::kCached;
		    installed = true;
		    // Told in the same hold of the lock as the state, so whoever
		    // sees the cache served can also ask whether it is unchanged.
		    fUnchangedCacheTakenAt = unchangedTakenAt;
		    fMarkUnchangedCache = unchangedTakenAt != 0;
	    },
	    Tracking::kGoesOn);
	return installed ? generation : 0;
}

bool
AttributeIndex::ServesCache(int64 takenAt) const
{
	uint64 generation = fUnchangedCacheGeneration.load();
	return generation != 0 && fUnchangedCacheTakenAt.load() == takenAt
	    && fContentGeneration.load() == generation;
}

// #pragma mark - The background thread

void
AttributeIndex::Run()
{
	// A window may be waiting for the cache (the contacts window's first
	// list), so it is checked at the usual priority; the rest is
	// background work: when cores are scarce, windows go first. The walk's
	// threads, started from this one, inherit it.
	LoadCache();
	NoteCacheTried();
	BecomeBackground();
	if (fConfig.walkAtStart)
		WalkTrees({ fRoot });
	if (fCacheUnchanged && fConfig.walkAtStart) {
		// Checked and found right: writing it again would only cost.
		std::lock_guard<std::mutex> lock(fLock);
		fUnsaved = !fDirty.empty() || fTable.Count() != fBaselineFiles;
	} else if (!fQuit)
		SaveCache();
	fNextRecheck = system_time() + fConfig.revalidateInterval;
	while (!fQuit)
		RunOnce();
}

void
AttributeIndex::RunOnce()
{
	RunEvents(NextWake());
	if (fQuit)
		return;
	bigtime_t now = system_time();
	if (fRewalk.exchange(false)) {
		fBaseline.reset();
		WalkTrees({ fRoot });
	} else if (OthersDue()) {
		WalkOthers();
	} else if (now >= fRetryAt) {
		std::vector<std::string> folders;
		{
			std::lock_guard<std::mutex> lock(fLock);
			folders.swap(fRetryFolders);
		}
		fRetryAt = B_INFINITE_TIMEOUT;
		WalkTrees(State() == IndexState::kComplete ? std::move(folders)
		                                           : std::vector<std::string> { fRoot });
	}
	if (system_time() >= fNextRecheck)
		RecheckUnwatched();
	bool saveDue;
	{
		std::lock_guard<std::mutex> lock(fLock);
		saveDue = fUnsaved && system_time() >= fLastChange + fConfig.saveDelay;
	}
	if (saveDue)
		SaveCache();
}

bool
AttributeIndex::OthersDue() const
{
	return fOthersStale && fOthersAsked.load() && fRetryAt == B_INFINITE_TIMEOUT
	    && State() == IndexState::kComplete;
}

// A whole walk that looks at every file, with the table as its baseline:
// what the walk at start left out. The table's files in watched folders
// were checked then, and their changes since were reported: they need no
// second probe.
void
AttributeIndex::WalkOthers()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fBaseline
		    = std::make_unique<IndexBaseline>(fTable.Identities(), fFolders.All(), fCurrentSince,
		        fOthersSince.load(), IndexBaseline::Scope::kEveryFile, fFolders.WatchedPaths());
	}
	WalkTrees({ fRoot });
}

bigtime_t
AttributeIndex::NextWake() const
{
	if (OthersDue())
		return 0;
	bigtime_t now = system_time();
	bigtime_t wake = fRetryAt;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fNotices || fFolders.UnwatchedCount() > 0)
			wake = std::min(wake, fNextRecheck);
		if (fUnsaved && fState == IndexState::kComplete)
			wake = std::min(wake, fLastChange + fConfig.saveDelay);
	}
	return wake == B_INFINITE_TIMEOUT ? wake : std::max<bigtime_t>(wake - now, 0);
}

void
AttributeIndex::RunEvents(bigtime_t timeout)
{
	std::vector<IndexEvent> events;
	status_t status = fWatcher.Wait(timeout, &events);
	if (status != B_OK && status != B_TIMED_OUT && status != B_INTERRUPTED) {
		// Without a working wake-up there is nothing to block on.
		snooze(std::min<bigtime_t>(timeout, 100000));
	}
	std::vector<std::string> folders;
	HandleEvents(events, &folders);
	TakePendingFolders(&folders);
	if (!folders.empty())
		WalkTrees(std::move(folders));
}

void
AttributeIndex::TakePendingFolders(std::vector<std::string>* folders)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (std::string& folder : fPendingFolders)
			folders->push_back(std::move(folder));
		fPendingFolders.clear();
	}
	SortUnique(*folders);
}

std::vector<std::string>
AttributeIndex::TakeNotices()
{
	std::vector<IndexEvent> events;
	fWatcher.Poll(&events);
	std::vector<std::string> folders;
	HandleEvents(events, &folders);
	TakePendingFolders(&folders);
	return folders;
}

// #pragma mark - Walks

void
AttributeIndex::WalkTrees(std::vector<std::string> tops)
{
	{
		// Files noted before the walk reads them need no second look.
		std::lock_guard<std::mutex> lock(fLock);
		fTracking = true;
		fDirty.clear();
	}
	// Whatever was noticed while a tree was walked (a folder made after its
	// parent was read, a file written after its folder was read) is folded
	// in before the result is published, so the result never lacks it.
	std::vector<WalkedTree> walked;
	for (int32 round = 0; round < kCatchUpRounds && !tops.empty(); round++) {
		WalkEach(tops, &walked);
		if (fQuit)
			return;
		tops = TakeNotices();
	}
	if (!tops.empty()) {
		std::lock_guard<std::mutex> lock(fLock);
		for (std::string& top : tops)
			fPendingFolders.push_back(std::move(top));
		fWatcher.Wake();
	}
	Publish(
	    [&] { MergeWalked(walked); }, Tracking::kEnds, [&] { WalkEach(TakeNotices(), &walked); });
}

// Called with fLock held. A tree that could not be read whole is not merged:
// a partial view must never stand for the whole one. It is walked again
// later.
void
AttributeIndex::MergeWalked(std::vector<WalkedTree>& walked)
{
	// Every folder a walk of this round entered, also those of trees walked
	// after the whole one for notices it took in.
	std::set<std::string> met;
	for (const WalkedTree& tree : walked) {
		for (const IndexFolder& folder : tree.result.folders)
			met.insert(folder.path);
	}
	for (WalkedTree& tree : walked) {
		if (tree.result.status != B_OK) {
			fRetryFolders.push_back(tree.top);
			continue;
		}
		if (!tree.whole) {
			fTable.ReplaceTree(tree.top, std::move(tree.result.files));
			continue;
		}
		if (tree.againstTable)
			fTable.Retain(tree.result.vouched, std::move(tree.result.files));
		else
			SwapTableLocked(tree.table);
		// Told only with what the walk found, so a cache written before
		// the merge never claims what only the walk knows.
		fOthersStale = tree.leavesOthers;
		// Folders known from before that no walk met are gone.
		std::vector<int32> lost;
		for (const IndexFolder& folder : fFolders.All()) {
			if (met.count(folder.path) == 0) {
				for (int32 watch : fFolders.ForgetTree(folder.path))
					lost.push_back(watch);
			}
		}
		for (int32 watch : lost)
			fWatcher.RemoveWatch(watch);
		fState = IndexState::kComplete;
		fWalks++;
	}
}

// Walks each folder in turn; one that is no folder any more, or lies on
// another mount, is forgotten instead.
void
AttributeIndex::WalkEach(const std::vector<std::string>& tops, std::vector<WalkedTree>* walked)
{
	for (const std::string& top : tops) {
		if (fQuit)
			return;
		bool whole = top == fRoot;
		if (!whole) {
			if (IsExcluded(top))
				continue;
			struct stat info;
			if (lstat(top.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
				ExamineFile(top);
				continue;
			}
			MountIdentity mount;
			if (IndexWalker::IdentifyMount(top, &mount) != B_OK || mount != fMount) {
				ForgetTree(top);
				continue;
			}
		}
		WalkedTree tree;
		tree.top = top;
		tree.whole = whole;
		tree.table = NewTable();
		int64 started = WallClockNanoseconds();
		// Only the walk at start (with the cache) and the one that looks at
		// what it left out compare with a baseline; others follow lost
		// notices and must read everything.
		const IndexBaseline* baseline = whole ? fBaseline.get() : nullptr;
		int64 reads = fWalker.AttributeReads();
		fWalker.Walk(top, fMount, baseline, &tree.result);
		// Nothing read, nothing gone, no folder new: the cache on disk
		// still says what the table says.
		fCacheUnchanged = fCacheUnchanged && baseline != nullptr
		    && fWalker.AttributeReads() == reads && tree.result.status == B_OK
		    && tree.result.folders.size() == fBaselineFolders;
		if (tree.result.status != B_OK) {
			NoteIncomplete(tree.result.status);
		} else if (whole) {
			tree.leavesOthers = baseline != nullptr
			    && baseline->LooksAt() == IndexBaseline::Scope::kChangedFolders;
			fBaseline.reset();
			fRetryDelay = 0;
			// Prepared here, so the lock is held only for a swap or one pass
			// over the table.
			tree.againstTable = baseline != nullptr;
			if (tree.againstTable)
				std::sort(tree.result.vouched.begin(), tree.result.vouched.end());
			else
				tree.table.Assign(std::move(tree.result.files));
			std::lock_guard<std::mutex> lock(fLock);
			fCurrentSince = started;
		}
		walked->push_back(std::move(tree));
	}
}

void
AttributeIndex::NoteIncomplete(status_t status)
{
	fRetryDelay = std::clamp(fRetryDelay * 2, kFirstRetryDelay, kLastRetryDelay);
	fRetryAt = system_time() + fRetryDelay;
	fIncompleteWalks++;
	printf("attribute index: could not read every folder (%s); trying again in %lld s\n",
	    BStatusString(status), (long long)(fRetryDelay / 1000000));
	fflush(stdout);
}

// Called from the walk's threads with the files of one folder.
void
AttributeIndex::TakeFound(const std::vector<IndexedFile>& files)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Only the very first walk has nothing better to show meanwhile.
		if (fState != IndexState::kStarting)
			return;
		for (const IndexedFile& file : files)
			fTable.Put(file.first, file.second);
		RefreshNamesLocked(Urgency::kSoon);
	}
	TellListeners();
}

// #pragma mark - Folders without a watch

// Looks at each folder without a watch once: files whose change time moved
// since the last look are read again, vanished ones dropped, new folders
// walked. Paced so that it takes no more than a small share of one core.
void
AttributeIndex::RecheckUnwatched()
{
	bigtime_t cpuBefore = ThreadCpuTime();
	int64 started = WallClockNanoseconds();
	std::vector<IndexFolder> folders;
	int64 since;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fState == IndexState::kComplete)
			folders = fFolders.Unwatched();
		since = fCurrentSince - IndexBaseline::kChangeClockSlack;
	}
	bool complete = true;
	std::vector<std::string> newFolders;
	for (const IndexFolder& folder : folders) {
		if (fQuit)
			return;
		RecheckFolder(folder, since, &complete, &newFolders);
	}
	if (!newFolders.empty())
		WalkTrees(std::move(newFolders));
	bigtime_t cost = ThreadCpuTime() - cpuBefore;
	fNextRecheck = system_time()
	    + std::max(fConfig.revalidateInterval, bigtime_t(double(cost) / kRecheckShare));
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (complete && !folders.empty())
			fCurrentSince = started;
		if (!folders.empty())
			fWalks++;
	}
	fStateChanged.notify_all();
}

void
AttributeIndex::RecheckFolder(
    const IndexFolder& folder, int64 since, bool* complete, std::vector<std::string>* newFolders)
{
	FolderReading reading;
	fWalker.ReadOneFolder(folder.path, fMount, since, &reading);
	if (reading.status == B_ENTRY_NOT_FOUND || reading.status == B_NOT_A_DIRECTORY) {
		ForgetTree(folder.path);
		newFolders->push_back(folder.path);
		return;
	}
	if (reading.status != B_OK && !IndexWalker::IsExpectedError(-reading.status))
		*complete = false;
	std::vector<int32> lost;
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (const IndexFolder& subfolder : reading.subfolders) {
			if (!fFolders.Knows(subfolder.path, subfolder.node))
				newFolders->push_back(subfolder.path);
		}
		fTable.RetainFolder(folder.path, reading.names);
		for (const std::string& path : reading.dropped)
			fTable.EraseTree(path);
		for (IndexedFile& file : reading.files)
			fTable.Put(file.first, std::move(file.second));
		if (!reading.files.empty() || !reading.dropped.empty()) {
			fUnsaved = true;
			fLastChange = system_time();
		}
		RefreshNamesLocked(Urgency::kNow);
	}
	TellListeners();
}

// #pragma mark - Publishing

uint64
AttributeIndex::Publish(
    const std::function<void()>& merge, Tracking tracking, const std::function<void()>& catchUp)
{
	// Files noted while the new content was gathered are read again first,
	// and applied in the same step as the content, so no reader ever sees
	// their older values come back. Notices that are waiting are taken in
	// first as well: the check and the merge share one hold of the lock, so
	// a change made before a reader saw the index busy is never missing once
	// it sees the index ready.
	std::vector<Reading> readings;
	std::vector<int32> lostWatches;
	bool newFolders = false;
	uint64 mergedAlone = 0;
	for (int32 round = 0;; round++) {
		std::vector<std::string> dirty;
		bool noticed = false;
		{
			std::lock_guard<std::mutex> lock(fLock);
			noticed = catchUp && round < kCatchUpRounds
			    && (!fPendingFolders.empty() || fWatcher.HasEvents());
			if (fDirty.empty() && !noticed) {
				merge();
				for (Reading& reading : readings)
					newFolders |= ApplyLocked(reading, &lostWatches);
				// Folders left over once the rounds ran out wait for the loop.
				newFolders |= !fPendingFolders.empty();
				if (tracking == Tracking::kEnds)
					fTracking = false;
				fUnsaved = true;
				fLastChange = system_time();
				RefreshNamesLocked(Urgency::kNow);
				if (readings.empty())
					mergedAlone = fContentGeneration.load();
				// Files read again on the way make it no longer the cache.
				if (fMarkUnchangedCache && readings.empty())
					fUnchangedCacheGeneration = mergedAlone;
				fMarkUnchangedCache = false;
				break;
			}
			dirty.swap(fDirty);
		}
		SortUnique(dirty);
		for (const std::string& path : dirty)
			readings.push_back(Read(path));
		if (noticed)
			catchUp();
	}
	fStateChanged.notify_all();
	TellListeners();
	for (int32 watch : lostWatches)
		fWatcher.RemoveWatch(watch);
	if (newFolders)
		fWatcher.Wake();
	return mergedAlone;
}

// Called with fLock held.
void
AttributeIndex::SwapTableLocked(IndexTable& table)
{
	bool same = fTable.SameNamesAs(table);
	std::swap(fTable, table);
	fTable.TakeNamesChanged();
	if (!same)
		fNamesPending = true;
}

// Called with fLock held: hands readers of names a new list when names came
// or went (or the index became ready). While the first walk runs, at most
// every kNamesInterval, since each list costs what all names cost.
void
AttributeIndex::RefreshNamesLocked(Urgency urgency)
{
	fContentGeneration++;
	fNamesPending |= fTable.TakeNamesChanged();
	bool ready = fState != IndexState::kStarting;
	bigtime_t now = system_time();
	{
		std::lock_guard<std::mutex> lock(fNamesLock);
		if (!fNamesPending && ready == fNamesReady)
			return;
		if (urgency == Urgency::kSoon && ready == fNamesReady
		    && now < fNamesRefreshed + kNamesInterval)
			return;
	}
	std::vector<NameList> lists;
	for (size_t slot = 0; slot < fConfig.attributes.size(); slot++)
		lists.push_back(std::make_shared<const std::vector<std::string>>(fTable.Names(slot)));
	std::lock_guard<std::mutex> lock(fNamesLock);
	fNames.swap(lists);
	fNamesReady = ready;
	fNamesPending = false;
	fNamesRefreshed = now;
	fNamesGeneration++;
}

AttributeIndex::Reading
AttributeIndex::Read(const std::string& path) const
{
	Reading reading;
	reading.path = path;
	reading.status = fWalker.ReadFile(path, &reading.record);
	return reading;
}

// Called with fLock held; true when the path turned out to be a folder,
// which the background thread will walk.
bool
AttributeIndex::ApplyLocked(Reading& reading, std::vector<int32>* lostWatches)
{
	if (reading.status == B_IS_A_DIRECTORY) {
		fPendingFolders.push_back(reading.path);
		return true;
	}
	// Whatever is there now, it is no folder: nothing lies below it.
	fTable.EraseTree(reading.path);
	for (int32 watch : fFolders.ForgetTree(reading.path))
		lostWatches->push_back(watch);
	if (reading.status == B_OK)
		fTable.Put(reading.path, std::move(reading.record));
	return false;
}

// #pragma mark - Change notices

void
AttributeIndex::HandleEvents(
    const std::vector<IndexEvent>& events, std::vector<std::string>* folders)
{
	std::string previous;
	for (const IndexEvent& event : events) {
		if ((event.mask & IN_Q_OVERFLOW) != 0) {
			// Changes were lost: only a whole walk can tell which.
			fRewalk = true;
			continue;
		}
		std::string path;
		{
			std::lock_guard<std::mutex> lock(fLock);
			if ((event.mask & IN_IGNORED) != 0) {
				fFolders.Forget(event.watch);
				fWatcher.WatchDropped(event.watch);
				continue;
			}
			const std::string* folder = fFolders.PathOf(event.watch);
			if (folder == nullptr || event.name.empty())
				continue;
			path = IndexWalker::Join(*folder, event.name.c_str());
		}
		if ((event.mask & IN_ISDIR) != 0) {
			// Events tell what happened, not what is there now; a folder
			// that came, went or moved is looked at as it is now, so a
			// late event never undoes a newer walk.
			if ((event.mask & IN_ATTRIB) == 0 && !IsExcluded(path))
				folders->push_back(path);
			previous.clear();
		} else if (path != previous) {
			// A save sets many attributes in a row; one read covers them.
			ExamineFile(path);
			previous = path;
		}
	}
}

void
AttributeIndex::ExamineFile(const std::string& path)
{
	std::lock_guard<std::mutex> examining(fExamineLock);
	Reading reading = Read(path);
	std::vector<int32> lostWatches;
	bool isFolder;
	{
		std::lock_guard<std::mutex> lock(fLock);
		isFolder = ApplyLocked(reading, &lostWatches);
		NoteDirty(path);
		RefreshNamesLocked(Urgency::kNow);
	}
	TellListeners();
	for (int32 watch : lostWatches)
		fWatcher.RemoveWatch(watch);
	if (isFolder)
		fWatcher.Wake();
}

void
AttributeIndex::ForgetTree(const std::string& path)
{
	std::vector<int32> watches;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTable.EraseTree(path);
		watches = fFolders.ForgetTree(path);
		NoteDirty(path);
		RefreshNamesLocked(Urgency::kNow);
	}
	TellListeners();
	for (int32 watch : watches)
		fWatcher.RemoveWatch(watch);
}

// Called with fLock held.
void
AttributeIndex::NoteDirty(const std::string& path)
{
	if (fTracking)
		fDirty.push_back(path);
	fUnsaved = true;
	fLastChange = system_time();
}

int32
AttributeIndex::Budget() const
{
	if (fConfig.watchBudget >= 0)
		return fConfig.watchBudget;
	int32 limit = 8192;
	std::string text;
	if (TextFile::Read("/proc/sys/fs/inotify/max_user_watches", &text, 64))
		limit = int32(std::clamp(strtol(text.c_str(), nullptr, 10), 0L, long(INT32_MAX)));
	return std::clamp(limit / 4, 1, kMaxWatchBudget);
}

// Called by the walk before it reads a folder. Within the budget the folder
// gets a watch; beyond it, the folder is looked at again from time to time.
void
AttributeIndex::WatchFolder(const std::string& folder, uint64 node)
{
	if (fConfig.folderHook)
		fConfig.folderHook(folder);
	{
		// A later walk meets the folders watched already.
		std::lock_guard<std::mutex> lock(fLock);
		if (fFolders.IsWatched(folder, node))
			return;
	}
	int32 watch = -1;
	if (fNotices) {
		status_t status = fWatcher.AddWatch(folder, &watch);
		if (status == B_NOT_ALLOWED)
			NoteUnwatched("more folders than the index's budget of watches");
		else if (status == B_DEVICE_FULL)
			NoteUnwatched("the system's inotify watches ran out");
	}
	std::lock_guard<std::mutex> lock(fLock);
	fFolders.Add(folder, node, watch);
}

void
AttributeIndex::NoteUnwatched(const char* reason)
{
	if (fUnwatchedNoted.exchange(true))
		return;
	printf("attribute index: %s; looking for changes in the other folders every %lld s or less "
	       "often instead\n",
	    reason, (long long)(fConfig.revalidateInterval / 1000000));
	fflush(stdout);
}

bool
AttributeIndex::IsExcluded(const std::string& path) const
{
	for (const std::string& excluded : fExcluded) {
		if (IndexTable::IsWithin(path, excluded))
			return true;
	}
	return false;
}

bool
AttributeIndex::InScope(const std::string& path, std::string* normalized) const
{
	// The folder is resolved the way the walk sees it, the name is kept:
	// the file itself may be a link, which the index does not follow.
	size_t slash = path.find_last_of('/');
	std::string folder = slash == std::string::npos ? "."
	    : slash == 0                                ? "/"
	                                                : path.substr(0, slash);
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	char resolved[PATH_MAX];
	if (name.empty() || name == "." || name == ".."
	    || realpath(folder.c_str(), resolved) == nullptr)
		return false;
	*normalized = IndexWalker::Join(resolved, name.c_str());
	if (!MayServe(*normalized))
		return false;
	MountIdentity mount;
	return IndexWalker::IdentifyMount(std::string(resolved), &mount) == B_OK && mount == fMount;
}

int32
AttributeIndex::Slot(const char* attribute) const
{
	if (attribute == nullptr)
		return -1;
	for (size_t i = 0; i < fConfig.attributes.size(); i++) {
		if (fConfig.attributes[i] == attribute)
			return int32(i);
	}
	return -1;
}
