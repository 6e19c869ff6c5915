// An index of the files below the home folder that carry certain attributes
// (above all "META:group"), so that asking which files have an attribute,
// and with which values, takes no walk. A background walk builds it at
// start, change notices keep it current, and a cache file lets the next
// start answer before its walk is done. Shared by every thread: readers
// take one short lock and never wait for a walk.
//
// It answers for regular files on the home folder's own mount, reached
// without following links. It does not parse values: they come back as the
// bytes stored.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <storage/IndexFolders.h>
#include <storage/IndexRecord.h>
#include <storage/IndexStore.h>
#include <storage/IndexTable.h>
#include <storage/IndexWalker.h>
#include <storage/IndexWatcher.h>
#include <support/OS.h>
#include <support/SupportDefs.h>

enum class IndexState {
	// Nothing to answer from yet: no usable cache, first walk still running.
	kStarting,
	// Answering from a checked cache while the first walk runs.
	kCached,
	// The first walk is done; change notices keep the index current.
	kComplete,
};

struct AttributeIndexConfig {
	std::string root;
	// Empty: nothing is cached between runs.
	std::string cacheFile;
	std::vector<std::string> attributes;
	// Threads of a walk; 0 picks one per core, at most eight.
	int32 threads = 0;
	// How often the whole tree is walked again once change notices are
	// unavailable.
	bigtime_t revalidateInterval = 5000000;
	// How long after a change the cache file is written again.
	bigtime_t saveDelay = 2000000;
	// Negative: as many folder watches as the system allows.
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
	explicit AttributeIndex(AttributeIndexConfig config);
	~AttributeIndex();
	AttributeIndex(const AttributeIndex&) = delete;
	AttributeIndex& operator=(const AttributeIndex&) = delete;

	// The program's index of "META:group" below $HOME, cached in
	// $XDG_CACHE_HOME/people-zem; started on first use.
	static AttributeIndex& Default();
	// Tells the program's index about a change, if it has been started;
	// for code that writes attributes but must not start an index itself.
	static void NoteChangedInDefault(const char* path);
	static AttributeIndexConfig DefaultConfig();
	static std::string DefaultCacheFile();

	// Starts the background work; returns at once.
	status_t Start();
	// Ends the background work and writes the cache.
	void Stop();

	// The files that carry attribute, with its bytes, in no set order.
	// B_BUSY (with what is known so far) while there is neither a checked
	// cache nor a finished walk; B_NAME_NOT_FOUND for an attribute that is
	// not indexed.
	status_t Query(const char* attribute, std::vector<AttributeIndexEntry>* entries) const;
	// The same, only the values: one per file that carries attribute.
	status_t Values(const char* attribute, std::vector<std::string>* values) const;

	// Reads path again at once; for the program's own writes, which need
	// not wait for the change notice. Paths outside the index are ignored.
	void NoteChanged(const char* path);

	IndexState State() const;
	bool WaitForState(IndexState state, bigtime_t timeout) const;
	// Whole walks finished so far; a test waits for the next one.
	int32 CompletedWalks() const;
	bool WaitForWalks(int32 count, bigtime_t timeout) const;
	// False once change notices ran out and timed walks took over.
	bool Watching() const { return fWatching.load(); }
	const std::string& Root() const { return fRoot; }
	size_t Count() const;

	status_t SaveCache();

private:
	void Run();
	void LoadCache();
	std::vector<IndexedFile> CheckCached(IndexSnapshot& snapshot) const;
	void CheckCachedRange(
	    IndexSnapshot& snapshot, size_t first, size_t last, std::vector<IndexedFile>* valid) const;
	void InstallCached(std::vector<IndexedFile>&& files);
	// One tree a walk gathered, not yet published.
	struct WalkedTree {
		std::string top;
		bool whole = false;
		std::vector<IndexedFile> files;
		// The whole tree's table, built before the lock is taken.
		IndexTable table;
	};

	void WalkTrees(std::vector<std::string> tops);
	void WalkEach(const std::vector<std::string>& tops, std::vector<WalkedTree>* walked);
	void RunEvents(bigtime_t timeout);
	// Files named by the events are read at once; folders that came, went
	// or moved are appended to folders, to be walked or forgotten.
	void HandleEvents(const std::vector<IndexEvent>& events, std::vector<std::string>* folders);
	// The notices waiting now: files read at once, folders to walk returned.
	std::vector<std::string> TakeNotices();
	void TakePendingFolders(std::vector<std::string>* folders);
	struct Reading {
		std::string path;
		status_t status = B_NO_INIT;
		IndexRecord record;
	};
	enum class Tracking { kGoesOn, kEnds };

	// catchUp, when given, takes in the notices waiting before the merge.
	void Publish(const std::function<void()>& merge, Tracking tracking,
	    const std::function<void()>& catchUp = nullptr);
	Reading Read(const std::string& path) const;
	bool ApplyLocked(Reading& reading, std::vector<int32>* lostWatches);
	void ExamineFile(const std::string& path);
	void ForgetTree(const std::string& path);
	void WatchFolder(const std::string& folder);
	void StopWatching(const char* reason);
	void NoteDirty(const std::string& path);
	bool InScope(const std::string& path, std::string* normalized) const;
	int32 Slot(const char* attribute) const;
	bigtime_t NextWake() const;

	AttributeIndexConfig fConfig;
	std::string fRoot;
	MountIdentity fMount;
	uint64 fRootNode = 0;
	IndexWalker fWalker;
	IndexWatcher fWatcher;
	std::thread fThread;
	std::atomic<bool> fQuit { false };
	std::atomic<bool> fWatching { true };
	std::atomic<bool> fRewalk { false };
	bigtime_t fNextRevalidation = 0;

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
	int32 fWalks = 0;
	// While a walk runs, files changed meanwhile are read again after it,
	// so the walk's older view of them cannot win.
	bool fTracking = false;
	std::vector<std::string> fDirty;
	// Folders that need a walk of their own, found outside the background
	// thread.
	std::vector<std::string> fPendingFolders;
	bool fUnsaved = false;
	bigtime_t fLastChange = 0;

	static std::atomic<AttributeIndex*> sDefault;
};
