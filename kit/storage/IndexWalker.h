// The walk that finds every file carrying an indexed attribute below a
// folder. It stays on one mount (a bind mount counts as another one), never
// follows symbolic links, skips the folders it is told to leave out and
// spreads folders over a few threads. Given a baseline it probes each file
// once (its change time, relative to the open folder) and reads attributes
// only where they may have changed. It only reports what it finds; keeping
// the results is the index's job.
#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <storage/IndexBaseline.h>
#include <storage/IndexRecord.h>
#include <support/SupportDefs.h>

// The device and, where the kernel tells it, the mount id of a folder;
// the mount id also tells a bind mount apart from the filesystem it shows.
struct MountIdentity {
	uint64 device = 0;
	uint64 mount = 0;

	bool operator==(const MountIdentity&) const = default;
};

// What one look at a file tells: enough to see that it is the one a record
// describes, unchanged.
struct FileProbe {
	uint64 device = 0;
	uint64 node = 0;
	uint32 mode = 0;
	// Nanoseconds since the epoch.
	int64 modified = 0;
	int64 changed = 0;

	bool Matches(const IndexRecord& record) const
	{
		return record.device == dev_t(device) && record.node == ino_t(node)
		    && record.changed == changed && record.modified == modified;
	}
};

// What a walk found.
struct WalkResult {
	// Without a baseline every file found; with one only those read again
	// (changed or new), the rest being in vouched.
	std::vector<IndexedFile> files;
	// With a baseline: the files found as it says, by path, in no set order.
	std::vector<std::string> vouched;
	std::vector<IndexFolder> folders;
	// B_OK when every folder was read; otherwise why one was not (too few
	// file descriptors, say), and the result is partial.
	status_t status = B_OK;
};

// One folder looked at again on its own: what it holds now.
struct FolderReading {
	status_t status = B_OK;
	// Names of the regular files in it.
	std::set<std::string> names;
	// Files whose change time moved since the time given, read again: those
	// that carry an attribute, and the paths of those that carry none.
	std::vector<IndexedFile> files;
	std::vector<std::string> dropped;
	std::vector<IndexFolder> subfolders;
};

class IndexWalker {
public:
	// Called for each folder the walk enters, before the folder is read, so
	// a watch set up here misses no change made after the read.
	typedef std::function<void(const std::string& folder, uint64 node)> FolderHook;
	// Called with the files found in one folder as soon as it is read.
	typedef std::function<void(const std::vector<IndexedFile>& files)> FoundHook;

	IndexWalker(const std::vector<std::string>& attributes, int32 threads);

	void SetFolderHook(FolderHook hook) { fFolderHook = std::move(hook); }
	void SetFoundHook(FoundHook hook) { fFoundHook = std::move(hook); }
	// Folders (absolute, resolved) that are never entered.
	void SetExcluded(std::vector<std::string> folders) { fExcluded = std::move(folders); }
	bool IsExcluded(const std::string& path) const;
	// The walk stops early (leaving a partial result) once this becomes true.
	void SetCancelFlag(const std::atomic<bool>* cancel) { fCancel = cancel; }
	int32 Threads() const { return fThreads; }
	// Files whose attributes were probed or read so far; tells a test how
	// much a walk read.
	int64 AttributeReads() const { return fAttributeReads.load(std::memory_order_relaxed); }

	// The files at or below the folder top that carry at least one
	// attribute, and the folders entered, visiting only folders on the given
	// mount. Unreadable and vanished folders are skipped; any other failure
	// leaves result->status set. With a baseline, files it vouches for are
	// listed in result->vouched instead. B_NOT_A_DIRECTORY when top is not
	// a folder.
	status_t Walk(const std::string& top, const MountIdentity& mount, const IndexBaseline* baseline,
	    WalkResult* result) const;

	// Reads one folder again without entering its subfolders: files whose
	// change time (ns) is not older than since are read again.
	void ReadOneFolder(const std::string& folder, const MountIdentity& mount, int64 since,
	    FolderReading* reading) const;

	// The record of one regular file: its identity and times, taken before
	// the attributes are read so a later change always shows as a newer
	// change time. B_IS_A_DIRECTORY for a folder; B_ENTRY_NOT_FOUND when it
	// is gone, is no regular file or carries none of the attributes; another
	// error when it could not be read.
	status_t ReadFile(const std::string& path, IndexRecord* record) const;

	// One look at name in the open folder, a link not followed, asking the
	// kernel only for what tells a change. Returns errno's value, 0 on success.
	static int ProbeAt(int folderFd, const char* name, FileProbe* probe);

	static status_t IdentifyMount(int fd, MountIdentity* identity, uint64* node = nullptr);
	static status_t IdentifyMount(const std::string& path, MountIdentity* identity);

	// The whole value of an extended attribute of path itself (a link is not
	// followed). B_ENTRY_NOT_FOUND when the file lacks it.
	static status_t ReadAttribute(const char* path, const char* xattrName, std::string* value);
	static std::string Join(const std::string& folder, const char* name);
	// True for errors that say a folder or file is gone or not ours to
	// read, as opposed to a failure that leaves a walk incomplete.
	static bool IsExpectedError(int error);

private:
	class Queue;
	struct Task;
	class OpenFolder;

	void Work(Queue& queue, const MountIdentity& mount, const IndexBaseline* baseline,
	    WalkResult* result) const;
	status_t ReadFolder(const Task& task, const MountIdentity& mount, const IndexBaseline* baseline,
	    std::vector<Task>* folders, WalkResult* result) const;
	// True when the baseline lets the walk skip listing the open folder.
	static bool FolderUnchanged(int folderFd, const IndexBaseline& baseline);
	status_t ReadUnchangedFolder(const std::string& path, int folderFd,
	    const IndexBaseline& baseline, const IndexBaseline::Folder* known,
	    std::vector<Task>* folders, WalkResult* result) const;
	// baseline null: every file is new to the walk.
	status_t ListFolder(const Task& task, OpenFolder& folder, const IndexBaseline* baseline,
	    const IndexBaseline::Folder* known, std::vector<Task>* folders, WalkResult* result) const;
	status_t Compare(const std::string& folder, const char* name, const FileProbe& probe,
	    const IndexRecord* record, const IndexBaseline& baseline, WalkResult* result) const;
	// Adds the file when it carries an attribute; the error when it could
	// not be told.
	status_t ConsiderFile(const std::string& path, std::vector<IndexedFile>* files) const;
	status_t Probe(const std::string& path, bool* carries) const;
	bool Cancelled() const
	{
		return fCancel != nullptr && fCancel->load(std::memory_order_relaxed);
	}

	std::vector<std::string> fXattrNames;
	std::vector<std::string> fAttributeNames;
	std::vector<std::string> fExcluded;
	int32 fThreads;
	FolderHook fFolderHook;
	FoundHook fFoundHook;
	const std::atomic<bool>* fCancel = nullptr;
	mutable std::atomic<int64> fAttributeReads { 0 };
};
