#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/AttributeIndex.h>

namespace {

// Files changed this close before a snapshot was taken may have changed
// again within the same tick of the change-time clock, so a cache load reads
// them again whatever their change time says.
constexpr int64 kChangeClockSlack = 2000000000;

// How often a walk folds in the notices that arrived while it ran before it
// publishes anyway; bounds the delay under a steady stream of changes,
// whose rest the event loop then handles.
constexpr int32 kCatchUpRounds = 16;

int64
WallClockNanoseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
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

void
SortUnique(std::vector<std::string>& paths)
{
	std::sort(paths.begin(), paths.end());
	paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

} // namespace

std::atomic<AttributeIndex*> AttributeIndex::sDefault { nullptr };

AttributeIndex::AttributeIndex(AttributeIndexConfig config)
    : fConfig(std::move(config))
    , fWalker(fConfig.attributes,
          fConfig.threads > 0 ? fConfig.threads
                              : int32(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)))
{
	fWalker.SetCancelFlag(&fQuit);
	fWalker.SetFolderHook([this](const std::string& folder) { WatchFolder(folder); });
	if (fConfig.watchLimit >= 0)
		fWatcher.SetWatchLimit(fConfig.watchLimit);
}

AttributeIndex::~AttributeIndex()
{
	AttributeIndex* self = this;
	sDefault.compare_exchange_strong(self, nullptr);
	Stop();
}

AttributeIndex&
AttributeIndex::Default()
{
	static AttributeIndex sIndex(DefaultConfig());
	static const bool sStarted = [] {
		sIndex.Start();
		sDefault.store(&sIndex);
		return true;
	}();
	(void)sStarted;
	return sIndex;
}

void
AttributeIndex::NoteChangedInDefault(const char* path)
{
	if (AttributeIndex* index = sDefault.load())
		index->NoteChanged(path);
}

AttributeIndexConfig
AttributeIndex::DefaultConfig()
{
	AttributeIndexConfig config;
	config.root = HomeFolder();
	config.cacheFile = DefaultCacheFile();
	config.attributes = { "META:group" };
	return config;
}

std::string
AttributeIndex::DefaultCacheFile()
{
	// A relative XDG folder is to be ignored, like an unset one.
	const char* cache = getenv("XDG_CACHE_HOME");
	std::string folder = cache != nullptr && cache[0] == '/' ? cache : HomeFolder() + "/.cache";
	return folder + "/people-zem/attribute-index";
}

status_t
AttributeIndex::Start()
{
	if (fThread.joinable())
		return B_OK;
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
	if (fWatcher.InitCheck() != B_OK)
		StopWatching(BStatusString(fWatcher.InitCheck()));
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTracking = true;
	}
	fQuit = false;
	fThread = std::thread([this] { Run(); });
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

status_t
AttributeIndex::Query(const char* attribute, std::vector<AttributeIndexEntry>* entries) const
{
	int32 slot = Slot(attribute);
	if (slot < 0)
		return B_NAME_NOT_FOUND;
	std::lock_guard<std::mutex> lock(fLock);
	fTable.Collect(size_t(slot), entries);
	return fState == IndexState::kStarting ? B_BUSY : B_OK;
}

status_t
AttributeIndex::Values(const char* attribute, std::vector<std::string>* values) const
{
	int32 slot = Slot(attribute);
	if (slot < 0)
		return B_NAME_NOT_FOUND;
	std::lock_guard<std::mutex> lock(fLock);
	fTable.CollectValues(size_t(slot), values);
	return fState == IndexState::kStarting ? B_BUSY : B_OK;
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

size_t
AttributeIndex::Count() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTable.Count();
}

status_t
AttributeIndex::SaveCache()
{
	if (fConfig.cacheFile.empty())
		return B_OK;
	// One save at a time: they share the temporary file, and the later one
	// holds the newer table.
	std::lock_guard<std::mutex> saving(fSaveLock);
	IndexSnapshot snapshot;
	snapshot.takenAt = WallClockNanoseconds();
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fState == IndexState::kStarting)
			return B_NO_INIT;
		snapshot.files = fTable.Files();
		fUnsaved = false;
	}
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

void
AttributeIndex::Run()
{
	LoadCache();
	if (fConfig.walkAtStart)
		WalkTrees({ fRoot });
	if (!fQuit)
		SaveCache();
	fNextRevalidation = system_time() + fConfig.revalidateInterval;
	while (!fQuit) {
		RunEvents(NextWake());
		if (fQuit)
			break;
		bool due = !fWatching && system_time() >= fNextRevalidation;
		if (fRewalk.exchange(false) || due) {
			WalkTrees({ fRoot });
			fNextRevalidation = system_time() + fConfig.revalidateInterval;
		}
		bool saveDue;
		{
			std::lock_guard<std::mutex> lock(fLock);
			saveDue = fUnsaved && system_time() >= fLastChange + fConfig.saveDelay;
		}
		if (saveDue)
			SaveCache();
	}
}

bigtime_t
AttributeIndex::NextWake() const
{
	bigtime_t now = system_time();
	bigtime_t wake = B_INFINITE_TIMEOUT;
	if (!fWatching)
		wake = std::min(wake, fNextRevalidation);
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fUnsaved)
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

void
AttributeIndex::LoadCache()
{
	if (fConfig.cacheFile.empty())
		return;
	IndexSnapshot snapshot;
	status_t status = IndexStore::Load(fConfig.cacheFile, &snapshot);
	if (status == B_ENTRY_NOT_FOUND)
		return;
	const char* problem = nullptr;
	if (status != B_OK)
		problem = BStatusString(status);
	else if (snapshot.root != fRoot || snapshot.rootDevice != fMount.device
	    || snapshot.rootNode != fRootNode)
		problem = "made for another folder";
	else if (snapshot.attributes != fConfig.attributes)
		problem = "made for other attributes";
	if (problem != nullptr) {
		printf("attribute index: ignoring the cache %s (%s); rebuilding it\n",
		    fConfig.cacheFile.c_str(), problem);
		fflush(stdout);
		return;
	}
	InstallCached(CheckCached(snapshot));
}

std::vector<IndexedFile>
AttributeIndex::CheckCached(IndexSnapshot& snapshot) const
{
	// Each file costs a stat or two; spread them like a walk's folders.
	size_t threads = size_t(fWalker.Threads());
	size_t share = (snapshot.files.size() + threads - 1) / threads;
	std::vector<std::vector<IndexedFile>> valid(threads);
	std::vector<std::thread> helpers;
	for (size_t i = 1; i < threads; i++) {
		helpers.emplace_back(
		    [&, i] { CheckCachedRange(snapshot, i * share, (i + 1) * share, &valid[i]); });
	}
	CheckCachedRange(snapshot, 0, share, &valid[0]);
	for (std::thread& helper : helpers)
		helper.join();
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
	last = std::min(last, snapshot.files.size());
	for (size_t i = first; i < last && !fQuit; i++) {
		IndexedFile& file = snapshot.files[i];
		if (!IndexTable::IsWithin(file.first, fRoot) || file.first == fRoot)
			continue;
		struct stat info;
		if (lstat(file.first.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
		    || info.st_dev != dev_t(fMount.device))
			continue;
		const IndexRecord& cached = file.second;
		int64 changed = int64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
		int64 modified = int64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
		bool same = cached.device == info.st_dev && cached.node == info.st_ino
		    && cached.changed == changed && cached.modified == modified
		    && changed < snapshot.takenAt - kChangeClockSlack;
		if (same) {
			valid->push_back(std::move(file));
			continue;
		}
		IndexRecord fresh;
		if (fWalker.ReadFile(file.first, &fresh) == B_OK)
			valid->emplace_back(std::move(file.first), std::move(fresh));
	}
}

void
AttributeIndex::InstallCached(std::vector<IndexedFile>&& files)
{
	IndexTable table;
	table.Assign(std::move(files));
	Publish(
	    [&] {
		    if (fState != IndexState::kStarting)
			    return;
		    std::swap(fTable, table);
		    fState = IndexState::kCached;
	    },
	    Tracking::kGoesOn);
}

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
	    [&] {
		    for (WalkedTree& tree : walked) {
			    if (tree.whole) {
				    std::swap(fTable, tree.table);
				    fState = IndexState::kComplete;
				    fWalks++;
			    } else
				    fTable.ReplaceTree(tree.top, std::move(tree.files));
		    }
	    },
	    Tracking::kEnds, [&] { WalkEach(TakeNotices(), &walked); });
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
		fWalker.Walk(top, fMount, &tree.files);
		// Built here, so the lock is held only for a swap.
		if (whole)
			tree.table.Assign(std::move(tree.files));
		walked->push_back(std::move(tree));
	}
}

void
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
	for (int32 watch : lostWatches)
		fWatcher.RemoveWatch(watch);
	if (newFolders)
		fWatcher.Wake();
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
			if ((event.mask & IN_ATTRIB) == 0)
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
	}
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
	}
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

void
AttributeIndex::WatchFolder(const std::string& folder)
{
	if (fConfig.folderHook)
		fConfig.folderHook(folder);
	if (!fWatching)
		return;
	int32 watch = -1;
	status_t status = fWatcher.AddWatch(folder, &watch);
	if (status == B_DEVICE_FULL) {
		StopWatching("the system's inotify watches ran out");
		return;
	}
	if (status != B_OK)
		return;
	std::lock_guard<std::mutex> lock(fLock);
	fFolders.Add(watch, folder);
}

void
AttributeIndex::StopWatching(const char* reason)
{
	if (!fWatching.exchange(false))
		return;
	printf("attribute index: %s; looking for changes every %lld s instead\n", reason,
	    (long long)(fConfig.revalidateInterval / 1000000));
	fflush(stdout);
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
	if (!IndexTable::IsWithin(*normalized, fRoot) || *normalized == fRoot)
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
