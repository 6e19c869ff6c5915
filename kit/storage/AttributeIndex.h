// An index of the files below the home folder that carry certain attributes
// (above all "META:group"), so that asking which files have an attribute,
// and with which values, takes no walk. A background thread builds it, change
// notices keep it current, and a cache file lets the next start answer at
// once and check the disk instead of reading it again. Shared by every
// thread: readers take one short lock and never wait for a walk, and the
// list of names (what a menu needs) has a lock of its own.
//
// It answers for regular files on the home folder's own mount, reached
// without following links, outside the folders it is told to leave out. It
// does not parse values: they come back as the bytes stored, and names are
// cut from them by the splitter its user hands in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <storage/IndexBaseline.h>
#include <storage/IndexFolders.h>
#include <storage/IndexRecord.h>
#include <storage/IndexStore.h>
#include <storage/IndexTable.h>
#include <storage/IndexWalker.h>
#include <storage/IndexWatcher.h>
#include <support/FileDescriptor.h>
#include <support/OS.h>
#include <support/SupportDefs.h>

enum class IndexState {
	// Nothing to answer from yet: no usable cache, first walk still running.
	// Queries get what the walk has found so far.
	kStarting,
	// Answering from a checked cache while the first walk runs.
	kCached,
	// A whole walk is done; change notices keep the index current.
	kComplete,
};

struct AttributeIndexConfig {
	std::string root;
	// Empty: nothing is cached between runs.
	std::string cacheFile;
	std::vector<std::string> attributes;
	// How the values are cut into names; none: a value is one name.
	ValueSplitter splitValue;
	// Names are counted for the first this many attributes only; the
	// others are kept for their values (a contact's fields, its icon).
	size_t namedAttributes = SIZE_MAX;
	// False for a process that only asks (a terminal query): it reads the
	// cache but never writes it, so it cannot race the program's own.
	bool writeCache = true;
	// Folders never entered (the cache folder, the trash).
	std::vector<std::string> excluded;
	// Threads of a walk; 0 picks one per core, at most two.
	int32 threads = 0;
	// The shortest time between two looks at the folders without a watch;
	// the index waits longer when a look costs more, so that looking takes
	// no more than a small share of one core.
	bigtime_t revalidateInterval = 5000000;
	// How long after a change the cache file is written again.
	bigtime_t saveDelay = 2000000;
	// The most folder watches the index takes; negative: a share of the
	// system's limit.
	int32 watchBudget = -1;
	// Negative: as many folder watches as the system allows. A test sets it
	// to run out of watches without touching the system's limit.
	int32 watchLimit = -1;
	// False leaves the index on its checked cache with no walk at all; a
	// test uses it to see what the cache check alone gets right.
	bool walkAtStart = true;
	// Called as a walk enters each folder, before reading it; lets a test
	// change files at a known point of a walk.
	std::function<void(const std::string& folder)> folderHook;
};

class AttributeIndex {
public:
	// A list of names that never changes; a newer list replaces it.
	typedef std::shared_ptr<const std::vector<std::string>> NameList;
	// Told, on one of the index's threads and with none of its locks held,
	// that the files or their values changed. It must not block: a window
	// posts itself a message and asks the index from its own thread.
	typedef std::function<void()> ChangeListener;

	explicit AttributeIndex(AttributeIndexConfig config);
	~AttributeIndex();
	AttributeIndex(const AttributeIndex&) = delete;
	AttributeIndex& operator=(const AttributeIndex&) = delete;

	// The program's index, once StartDefault has made it; null before.
	static std::shared_ptr<AttributeIndex> Default();
	// Makes and starts the program's index; one for another folder is
	// stopped first. Returns at once: the work is done in the background.
	static status_t StartDefault(AttributeIndexConfig config);
	// Stops the program's index and writes its cache.
	static void StopDefault();
	// Tells the program's index about a change, if it has been started;
	// for code that writes attributes but must not start an index itself.
	static void NoteChangedInDefault(const char* path);
	// "META:group" below $HOME, cached in $XDG_CACHE_HOME/people-zem,
	// leaving out the cache folder and the trash.
	static AttributeIndexConfig DefaultConfig();
	static std::string DefaultCacheFile();

	// Starts the background work; returns at once.
	status_t Start();
	// Ends the background work and writes the cache.
	void Stop();
	// For a process that only asks, instead of Start: the cache's files
	// checked against the disk on this thread, with no walk, no watch and
	// no thread left behind. B_ENTRY_NOT_FOUND without a cache, B_BAD_DATA
	// for one that is damaged or made for another folder or attributes,
	// B_OUTDATED_CACHE when a folder changed after it was written (a file
	// may have come that only a walk would find).
	static constexpr status_t B_OUTDATED_CACHE = B_BUSY;
	status_t ReadCheckedCache(std::vector<IndexedFile>* files);

	// The files that carry attribute, with its bytes, in no set order.
	// B_BUSY (with what is known so far) while there is neither a checked
	// cache nor a finished walk; B_NAME_NOT_FOUND for an attribute that is
	// not indexed.
	status_t Query(const char* attribute, std::vector<AttributeIndexEntry>* entries) const;
	// The same, only the values: one per file that carries attribute.
	status_t Values(const char* attribute, std::vector<std::string>* values) const;
	// The distinct names the values of attribute hold, in byte order. Costs
	// what copying a pointer costs; B_BUSY as for Query.
	status_t Names(const char* attribute, NameList* names) const;
	// Moves on whenever a name comes or goes; a caller that kept the names
	// of a generation need not ask again until it moves.
	uint64 NamesGeneration() const { return fNamesGeneration.load(); }

	// Every file the index knows with its values, one slot per attribute
	// in the order of Attributes(); B_BUSY as for Query.
	status_t Files(std::vector<IndexedFile>* files) const;
	const std::vector<std::string>& Attributes() const { return fConfig.attributes; }
	// Empty when nothing is cached.
	const std::string& CacheFile() const { return fConfig.cacheFile; }
	// Moves on whenever the files or their values may have changed.
	uint64 ContentGeneration() const { return fContentGeneration.load(); }
	// True while the files are exactly those of the cache file written at
	// takenAt: its check found every one as it was, and nothing changed
	// since. A reader that made its own things from that file may keep them.
	bool ServesCache(int64 takenAt) const;
	int32 AddChangeListener(ChangeListener listener);
	// Once this returns the listener is not running and is never called
	// again.
	void RemoveChangeListener(int32 id);

	// Reads path again at once; for the program's own writes, which need
	// not wait for the change notice. Paths outside the index are ignored.
	void NoteChanged(const char* path);

	IndexState State() const;
	// True once the cache has been read and taken or refused (at once
	// without a cache file); State() then tells which.
	bool WaitForCacheTried(bigtime_t timeout) const;
	bool WaitForState(IndexState state, bigtime_t timeout) const;
	// Whole walks and looks at the unwatched folders finished so far; a
	// test waits for the next one.
	int32 CompletedWalks() const;
	bool WaitForWalks(int32 count, bigtime_t timeout) const;
	// Walks that could not read every folder (too few file descriptors,
	// say) and were therefore not taken in.
	int32 IncompleteWalks() const { return fIncompleteWalks.load(); }
	// False while some folders have no watch (the budget or the system's
	// watches ran out, or notices are unavailable) and are looked at from
	// time to time instead.
	bool Watching() const;
	size_t WatchCount() const;
	const std::string& Root() const { return fRoot; }
	size_t Count() const;
	// Files whose attributes the index probed or read so far.
	int64 AttributeReads() const { return fWalker.AttributeReads(); }

	// Writes the cache; B_NO_INIT until a whole walk is done, since a
	// partial view must never be taken for the whole one.
	status_t SaveCache();

private:
	// One tree a walk gathered, not yet published.
	struct WalkedTree {
		std::string top;
		bool whole = false;
		// Walked with a baseline: the result tells what changed against the
		// table as it is when merged.
		bool againstTable = false;
		// It left the files the table does not list unseen.
		bool leavesOthers = false;
		WalkResult result;
		// The whole tree's table, built before the lock is taken.
		IndexTable table;
	};
	struct Reading {
		std::string path;
		status_t status = B_NO_INIT;
		IndexRecord record;
	};
	enum class Tracking { kGoesOn, kEnds };
	enum class Urgency { kNow, kSoon };

	void Run();
	void RunOnce();
	status_t ResolveRoot();
	void LoadCache();
	// snapshot decoded, valid its checked files; problem tells why a
	// cache there is refused.
	status_t LoadChecked(
	    IndexSnapshot* snapshot, std::vector<IndexedFile>* valid, const char** problem) const;
	void NoteCacheTried();
	// From here on the index's thread (and the walk's threads it starts)
	// give way to windows.
	void BecomeBackground();
	FileDescriptor OpenBeneath(int root, const std::string& path) const;
	std::vector<IndexedFile> CheckCached(IndexSnapshot& snapshot) const;
	void CheckCachedRange(
	    IndexSnapshot& snapshot, size_t first, size_t last, std::vector<IndexedFile>* valid) const;
	bool MayServe(const std::string& path) const;
	// The content generation the cache's files were published in alone;
	// 0 when other changes came with them or they were not taken.
	// unchangedTakenAt: the cache file's time when the files are exactly
	// what it holds, else 0.
	uint64 InstallCached(std::vector<IndexedFile>&& files, int64 unchangedTakenAt);

	void NoteAsked() const;
	bool OthersDue() const;
	void WalkOthers();
	void WalkTrees(std::vector<std::string> tops);
	void WalkEach(const std::vector<std::string>& tops, std::vector<WalkedTree>* walked);
	void MergeWalked(std::vector<WalkedTree>& walked);
	void NoteIncomplete(status_t status);
	void RecheckUnwatched();
	void RecheckFolder(const IndexFolder& folder, int64 since, bool* complete,
	    std::vector<std::string>* newFolders);
	void RunEvents(bigtime_t timeout);
	// Files named by the events are read at once; folders that came, went
	// or moved are appended to folders, to be walked or forgotten.
	void HandleEvents(const std::vector<IndexEvent>& events, std::vector<std::string>* folders);
	// The notices waiting now: files read at once, folders to walk returned.
	std::vector<std::string> TakeNotices();
	void TakePendingFolders(std::vector<std::string>* folders);

	// catchUp, when given, takes in the notices waiting before the merge.
	// Returns the content generation published when nothing but the merge
	// went into it, else 0.
	uint64 Publish(const std::function<void()>& merge, Tracking tracking,
	    const std::function<void()>& catchUp = nullptr);
	Reading Read(const std::string& path) const;
	bool ApplyLocked(Reading& reading, std::vector<int32>* lostWatches);
	void ExamineFile(const std::string& path);
	void ForgetTree(const std::string& path);
	void TakeFound(const std::vector<IndexedFile>& files);
	void WatchFolder(const std::string& folder, uint64 node);
	void NoteUnwatched(const char* reason);
	void NoteDirty(const std::string& path);
	void SwapTableLocked(IndexTable& table);
	void RefreshNamesLocked(Urgency urgency);
	void TellListeners();
	IndexTable NewTable() const;
	bool InScope(const std::string& path, std::string* normalized) const;
	bool IsExcluded(const std::string& path) const;
	int32 Slot(const char* attribute) const;
	bigtime_t NextWake() const;
	int32 Budget() const;

	AttributeIndexConfig fConfig;
	std::shared_ptr<const ValueSplitter> fSplitter;
	std::string fRoot;
	std::vector<std::string> fExcluded;
	MountIdentity fMount;
	uint64 fRootNode = 0;
	IndexWalker fWalker;
	IndexWatcher fWatcher;
	std::thread fThread;
	std::atomic<bool> fQuit { false };
	// False once notices are unavailable altogether.
	std::atomic<bool> fNotices { true };
	std::atomic<bool> fUnwatchedNoted { false };
	std::atomic<bool> fRewalk { false };
	std::atomic<uint64> fNamesGeneration { 0 };
	std::atomic<uint64> fContentGeneration { 0 };
	std::atomic<int32> fIncompleteWalks { 0 };
	std::atomic<uint64> fUnchangedCacheGeneration { 0 };
	std::atomic<int64> fUnchangedCacheTakenAt { 0 };
	// Under fLock: the merge being published installs an unchanged cache.
	bool fMarkUnchangedCache = false;

	// True while the files the table does not list were last looked at
	// before fOthersSince only (the walk at start with a cache leaves them).
	std::atomic<bool> fOthersStale { false };
	std::atomic<int64> fOthersSince { 0 };
	// Someone asked what the index holds; then they are looked at.
	mutable std::atomic<bool> fOthersAsked { false };

	// Used by the background thread only.
	std::unique_ptr<IndexBaseline> fBaseline;
	size_t fBaselineFiles = 0;
	size_t fBaselineFolders = 0;
	// True while the cache on disk matches what the index found.
	bool fCacheUnchanged = false;
	bigtime_t fNextRecheck = 0;
	bigtime_t fRetryAt = B_INFINITE_TIMEOUT;
	bigtime_t fRetryDelay = 0;

	// Orders the writers of single files, so that a read and its entry in
	// the table are never overtaken by an older read. Readers never take it.
	std::mutex fExamineLock;
	// Orders cache writes; taken before fLock.
	std::mutex fSaveLock;

	// Everything below is guarded by fLock.
	mutable std::mutex fLock;
	mutable std::condition_variable fStateChanged;
	IndexTable fTable;
	IndexFolders fFolders;
	IndexState fState = IndexState::kStarting;
	bool fCacheTried = false;
	int32 fWalks = 0;
	// Wall-clock ns since when the table is known to be current: the start
	// of the last whole walk or look at the unwatched folders.
	int64 fCurrentSince = 0;
	// While a walk runs, files changed meanwhile are read again after it,
	// so the walk's older view of them cannot win.
	bool fTracking = false;
	std::vector<std::string> fDirty;
	// Folders that need a walk of their own, found outside the background
	// thread.
	std::vector<std::string> fPendingFolders;
	// Trees a walk could not read whole, to be walked again.
	std::vector<std::string> fRetryFolders;
	bool fUnsaved = false;
	bigtime_t fLastChange = 0;
	bool fNamesPending = false;
	bigtime_t fNamesRefreshed = 0;

	// Guards the listeners and the generation they were last told of;
	// taken without fLock, so a listener may ask the index.
	std::mutex fListenerLock;
	std::vector<std::pair<int32, ChangeListener>> fListeners;
	int32 fNextListener = 1;
	uint64 fToldGeneration = 0;

	// Guards fNames and fNamesReady, which readers of names take alone.
	mutable std::mutex fNamesLock;
	std::vector<NameList> fNames;
	bool fNamesReady = false;
};
