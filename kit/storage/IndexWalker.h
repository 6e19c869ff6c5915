// The walk that finds every file carrying an indexed attribute below a
// folder. It stays on one mount (a bind mount counts as another one), never
// follows symbolic links and spreads folders over a few threads. It only
// reports what it finds; keeping the results is the index's job.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <storage/IndexRecord.h>
#include <support/SupportDefs.h>

// The device and, where the kernel tells it, the mount id of a folder;
// the mount id also tells a bind mount apart from the filesystem it shows.
struct MountIdentity {
	uint64 device = 0;
	uint64 mount = 0;

	bool operator==(const MountIdentity&) const = default;
};

class IndexWalker {
public:
	// Called for each folder the walk enters, before the folder is read, so
	// a watch set up here misses no change made after the read.
	typedef std::function<void(const std::string& folder)> FolderHook;

	IndexWalker(const std::vector<std::string>& attributes, int32 threads);

	void SetFolderHook(FolderHook hook) { fFolderHook = std::move(hook); }
	// The walk stops early (leaving a partial result) once this becomes true.
	void SetCancelFlag(const std::atomic<bool>* cancel) { fCancel = cancel; }
	int32 Threads() const { return fThreads; }

	// Appends the files at or below the folder top that carry at least one
	// attribute, visiting only folders on the given mount. Unreadable
	// folders are skipped. B_NOT_A_DIRECTORY when top is not a folder.
	status_t Walk(
	    const std::string& top, const MountIdentity& mount, std::vector<IndexedFile>* files) const;

	// The record of one regular file: its identity and times, taken before
	// the attributes are read so a later change always shows as a newer
	// change time. B_IS_A_DIRECTORY for a folder; B_ENTRY_NOT_FOUND when it
	// is gone, is no regular file or carries none of the attributes.
	status_t ReadFile(const std::string& path, IndexRecord* record) const;

	static status_t IdentifyMount(int fd, MountIdentity* identity);
	static status_t IdentifyMount(const std::string& path, MountIdentity* identity);

	// The whole value of an extended attribute of path itself (a link is not
	// followed). B_ENTRY_NOT_FOUND when the file lacks it.
	static status_t ReadAttribute(const char* path, const char* xattrName, std::string* value);
	static std::string Join(const std::string& folder, const char* name);

private:
	class Queue;

	void Work(Queue& queue, const MountIdentity& mount, std::vector<IndexedFile>* files) const;
	void ReadFolder(const std::string& path, const MountIdentity& mount,
	    std::vector<std::string>* folders, std::vector<IndexedFile>* files) const;
	void ConsiderFile(const std::string& path, std::vector<IndexedFile>* files) const;
	bool Cancelled() const
	{
		return fCancel != nullptr && fCancel->load(std::memory_order_relaxed);
	}

	std::vector<std::string> fXattrNames;
	std::vector<std::string> fAttributeNames;
	int32 fThreads;
	FolderHook fFolderHook;
	const std::atomic<bool>* fCancel = nullptr;
};
