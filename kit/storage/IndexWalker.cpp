#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeSidecar.h>
#include <storage/AttributeStore.h>
#include <storage/IndexBaseline.h>
#include <storage/IndexWalker.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

namespace {

int64
Nanoseconds(const struct timespec& time)
{
	return int64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool
IsDotOrDotDot(const char* name)
{
	return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether a list of extended attribute names, as llistxattr gives it,
// holds name.
bool
Lists(const char* names, size_t size, const char* name, size_t length)
{
	for (size_t offset = 0; offset < size;) {
		size_t here = strnlen(names + offset, size - offset);
		if (here == length && memcmp(names + offset, name, length) == 0)
			return true;
		offset += here + 1;
	}
	return false;
}

// The names of path's extended attributes; false when they do not fit or
// cannot be listed, and each must be asked for instead.
bool
ListAttributes(const char* path, char (&names)[4096], size_t* size)
{
	ssize_t got = llistxattr(path, names, sizeof(names));
	if (got < 0)
		return false;
	*size = size_t(got);
	return true;
}

} // namespace

// A folder opened for reading, closed with the scope.
class IndexWalker::OpenFolder {
public:
	explicit OpenFolder(const std::string& path)
	{
		// Through the storage seam, so a test can refuse it as a process
		// out of descriptors would.
		fFd = StorageIO::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
		fError = fFd < 0 ? errno : 0;
	}
	~OpenFolder()
	{
		if (fDir != nullptr)
			closedir(fDir);
		else if (fFd >= 0)
			close(fFd);
	}
	OpenFolder(const OpenFolder&) = delete;
	OpenFolder& operator=(const OpenFolder&) = delete;

	int Fd() const { return fFd; }
	int Error() const { return fError; }

	// The next entry, or null at the end or on failure (Error() tells).
	const struct dirent* Next()
	{
		if (fDir == nullptr) {
			fDir = fdopendir(fFd);
			if (fDir == nullptr) {
				fError = errno;
				return nullptr;
			}
		}
		errno = 0;
		const struct dirent* entry = readdir(fDir);
		if (entry == nullptr && errno != 0)
			fError = errno;
		return entry;
	}

private:
	int fFd = -1;
	int fError = 0;
	DIR* fDir = nullptr;
};

// A folder waiting to be read, and whether the files below it are new to the
// baseline (a folder it did not know, moved in or made since).
struct IndexWalker::Task {
	std::string path;
	bool fresh = false;
};

// Folders waiting to be read, shared by the walk's threads, taken in the
// order found so that shallow folders come first. The walk ends when no
// folder waits and no thread is still reading one.
class IndexWalker::Queue {
public:
	explicit Queue(Task top) { fFolders.push_back(std::move(top)); }

	// The next folder, or false once the walk is over.
	bool Pop(Task* folder)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return !fFolders.empty() || fBusy == 0; });
		if (fFolders.empty())
			return false;
		*folder = std::move(fFolders.front());
		fFolders.pop_front();
		fBusy++;
		return true;
	}

	// Hands back the subfolders of a folder that has been read.
	void Finish(std::vector<Task>& folders)
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			for (Task& folder : folders)
				fFolders.push_back(std::move(folder));
			fBusy--;
		}
		folders.clear();
		fChanged.notify_all();
	}

	void Abandon()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fFolders.clear();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<Task> fFolders;
	int32 fBusy = 0;
};

IndexWalker::IndexWalker(const std::vector<std::string>& attributes, int32 threads)
    : fThreads(threads > 0 ? threads : 1)
{
	for (const std::string& attribute : attributes) {
		fAttributeNames.push_back(attribute);
		std::string name;
		if (AttributeIO::XattrName(attribute.c_str(), &name) != B_OK)
			name = "user." + attribute;
		fXattrNames.push_back(std::move(name));
	}
}

bool
IndexWalker::IsExcluded(const std::string& path) const
{
	for (const std::string& excluded : fExcluded) {
		if (path == excluded)
			return true;
	}
	return false;
}

bool
IndexWalker::IsExpectedError(int error)
{
	return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM
	    || error == ELOOP || error == ENODATA || error == ENOTSUP || error == ESTALE;
}

status_t
IndexWalker::Walk(const std::string& top, const MountIdentity& mount, const IndexBaseline* baseline,
    WalkResult* result) const
{
	struct stat info;
	if (lstat(top.c_str(), &info) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;

	Queue queue(Task { top, baseline == nullptr });
	// A walk with a baseline only checks, while readers already have the
	// baseline's answers: it runs on one thread, which costs less CPU than
	// two (they slow each other down in the kernel), if it takes longer.
	int32 threads = baseline != nullptr ? 1 : fThreads;
	std::vector<WalkResult> found(static_cast<size_t>(threads));
	std::vector<std::thread> helpers;
	for (int32 i = 1; i < threads; i++)
		helpers.emplace_back([&, i] { Work(queue, mount, baseline, &found[size_t(i)]); });
	Work(queue, mount, baseline, &found[0]);
	for (std::thread& helper : helpers)
		helper.join();

	for (WalkResult& part : found) {
		for (IndexedFile& file : part.files)
			result->files.push_back(std::move(file));
		for (std::string& path : part.vouched)
			result->vouched.push_back(std::move(path));
		for (IndexFolder& folder : part.folders)
			result->folders.push_back(std::move(folder));
		if (result->status == B_OK)
			result->status = part.status;
	}
	if (Cancelled() && result->status == B_OK)
		result->status = B_INTERRUPTED;
	return B_OK;
}

void
IndexWalker::Work(Queue& queue, const MountIdentity& mount, const IndexBaseline* baseline,
    WalkResult* result) const
{
	Task folder;
	std::vector<Task> folders;
	while (queue.Pop(&folder)) {
		status_t status = B_OK;
		if (Cancelled())
			queue.Abandon();
		else
			status = ReadFolder(folder, mount, baseline, &folders, result);
		if (status != B_OK && result->status == B_OK)
			result->status = status;
		queue.Finish(folders);
	}
}

status_t
IndexWalker::ReadFolder(const Task& task, const MountIdentity& mount, const IndexBaseline* baseline,
    std::vector<Task>* folders, WalkResult* result) const
{
	OpenFolder folder(task.path);
	if (folder.Fd() < 0)
		return IsExpectedError(folder.Error()) ? B_OK : BStatusFromErrno(folder.Error());
	MountIdentity here;
	uint64 node = 0;
	if (IdentifyMount(folder.Fd(), &here, &node) != B_OK || here != mount)
		return B_OK;
	if (fFolderHook)
		fFolderHook(task.path, node);
	result->folders.push_back({ task.path, node });
	// Files below a folder the baseline does not know keep change times
	// from before they came: only reading them tells.
	bool fresh = task.fresh || baseline == nullptr || !baseline->KnowsFolder(task.path, node);
	const IndexBaseline::Folder* known = fresh ? nullptr : baseline->FilesIn(task.path);
	size_t firstFound = result->files.size();
	status_t status = B_OK;
	// Asked after the watch is set, so a change this look misses is
	// reported by the watch.
	if (!fresh && FolderUnchanged(folder.Fd(), *baseline))
		status = ReadUnchangedFolder(task.path, folder.Fd(), *baseline, known, folders, result);
	else
		status = ListFolder(task, folder, fresh ? nullptr : baseline, known, folders, result);
	if (fFoundHook && result->files.size() > firstFound) {
		std::vector<IndexedFile> found(
		    result->files.begin() + ptrdiff_t(firstFound), result->files.end());
		fFoundHook(found);
	}
	return status;
}

bool
IndexWalker::FolderUnchanged(int folderFd, const IndexBaseline& baseline)
{
	if (baseline.LooksAt() != IndexBaseline::Scope::kChangedFolders)
		return false;
	// The change time, not the modification time, which a copy that keeps
	// times sets back.
	struct statx info;
	if (statx(folderFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_CTIME, &info) != 0)
		return false;
	return baseline.TrustsFolder(
	    int64(info.stx_ctime.tv_sec) * 1000000000 + info.stx_ctime.tv_nsec);
}

// A folder whose entries are as the baseline knew them: its folders are the
// baseline's, and of its files only those the baseline lists are looked at.
status_t
IndexWalker::ReadUnchangedFolder(const std::string& path, int folderFd,
    const IndexBaseline& baseline, const IndexBaseline::Folder* known, std::vector<Task>* folders,
    WalkResult* result) const
{
	for (const IndexFolder& subfolder : baseline.FoldersIn(path)) {
		if (!IsExcluded(subfolder.path))
			folders->push_back({ subfolder.path, false });
	}
	if (known == nullptr)
		return B_OK;
	status_t status = B_OK;
	for (const auto& [name, record] : known->Files()) {
		FileProbe probe;
		if (int error = ProbeAt(folderFd, name.c_str(), &probe); error != 0) {
			if (!IsExpectedError(error))
				status = BStatusFromErrno(error);
			continue;
		}
		if (!S_ISREG(probe.mode))
			continue;
		status_t fileStatus = Compare(path, name.c_str(), probe, &record, baseline, result);
		if (fileStatus != B_OK)
			status = fileStatus;
	}
	return status;
}

status_t
IndexWalker::ListFolder(const Task& task, OpenFolder& folder, const IndexBaseline* baseline,
    const IndexBaseline::Folder* known, std::vector<Task>* folders, WalkResult* result) const
{
	status_t status = B_OK;
	while (const struct dirent* entry = folder.Next()) {
		const char* name = entry->d_name;
		if (IsDotOrDotDot(name))
			continue;
		unsigned char type = entry->d_type;
		FileProbe probe;
		bool probed = false;
		if (type == DT_UNKNOWN && ProbeAt(folder.Fd(), name, &probe) == 0) {
			type = S_ISDIR(probe.mode) ? DT_DIR : S_ISREG(probe.mode) ? DT_REG : DT_UNKNOWN;
			probed = true;
		}
		if (type == DT_DIR) {
			std::string path = Join(task.path, name);
			if (!IsExcluded(path))
				folders->push_back({ std::move(path), baseline == nullptr });
			continue;
		}
		if (type != DT_REG || AttributeSidecar::IsSidecarName(name)
		    || TemporaryFile::IsTemporaryName(name))
			continue;
		status_t fileStatus = B_OK;
		const IndexRecord* record = known != nullptr ? known->Find(name) : nullptr;
		if (baseline == nullptr) {
			fileStatus = ConsiderFile(Join(task.path, name), &result->files);
		} else if (record != nullptr && known->Checked()) {
			result->vouched.push_back(Join(task.path, name));
		} else {
			// One probe: the change time, relative to the open folder.
			if (!probed) {
				int error = ProbeAt(folder.Fd(), name, &probe);
				if (error != 0) {
					if (!IsExpectedError(error))
						status = BStatusFromErrno(error);
					continue;
				}
			}
			fileStatus = Compare(task.path, name, probe, record, *baseline, result);
		}
		if (fileStatus != B_OK)
			status = fileStatus;
	}
	if (folder.Error() != 0 && !IsExpectedError(folder.Error()))
		status = BStatusFromErrno(folder.Error());
	return status;
}

// A probed file against its record, if the baseline has one: vouched for
// while its times say it is unchanged, read again otherwise; one the
// baseline does not list is read only when it may have gained an attribute
// since.
status_t
IndexWalker::Compare(const std::string& folder, const char* name, const FileProbe& probe,
    const IndexRecord* record, const IndexBaseline& baseline, WalkResult* result) const
{
	if (record != nullptr && probe.Matches(*record) && !baseline.MayHaveChanged(probe.changed)) {
		result->vouched.push_back(Join(folder, name));
		return B_OK;
	}
	if (record != nullptr || baseline.MayHaveGained(probe.changed))
		return ConsiderFile(Join(folder, name), &result->files);
	return B_OK;
}

void
IndexWalker::ReadOneFolder(
    const std::string& path, const MountIdentity& mount, int64 since, FolderReading* reading) const
{
	OpenFolder folder(path);
	if (folder.Fd() < 0) {
		reading->status = BStatusFromErrno(folder.Error());
		return;
	}
	MountIdentity here;
	if (IdentifyMount(folder.Fd(), &here) != B_OK || here != mount) {
		reading->status = B_ENTRY_NOT_FOUND;
		return;
	}
	while (const struct dirent* entry = folder.Next()) {
		const char* name = entry->d_name;
		if (IsDotOrDotDot(name))
			continue;
		FileProbe probe;
		if (int error = ProbeAt(folder.Fd(), name, &probe); error != 0) {
			if (!IsExpectedError(error))
				reading->status = BStatusFromErrno(error);
			continue;
		}
		std::string child = Join(path, name);
		if (S_ISDIR(probe.mode)) {
			if (!IsExcluded(child))
				reading->subfolders.push_back({ std::move(child), probe.node });
			continue;
		}
		if (!S_ISREG(probe.mode) || AttributeSidecar::IsSidecarName(name)
		    || TemporaryFile::IsTemporaryName(name))
			continue;
		reading->names.insert(name);
		if (probe.changed < since)
			continue;
		IndexRecord record;
		status_t status = ReadFile(child, &record);
		if (status == B_OK)
			reading->files.emplace_back(std::move(child), std::move(record));
		else if (status == B_ENTRY_NOT_FOUND)
			reading->dropped.push_back(std::move(child));
		else
			reading->status = status;
	}
	if (folder.Error() != 0 && !IsExpectedError(folder.Error()))
		reading->status = BStatusFromErrno(folder.Error());
}

status_t
IndexWalker::Probe(const std::string& path, bool* carries) const
{
	// One call tells which attributes a file has; most files have none.
	fAttributeReads.fetch_add(1, std::memory_order_relaxed);
	char names[4096];
	size_t size = 0;
	if (!ListAttributes(path.c_str(), names, &size)) {
		if (errno == ERANGE) {
			*carries = true;
			return B_OK;
		}
		*carries = false;
		return IsExpectedError(errno) ? B_OK : BStatusFromErrno(errno);
	}
	// Values the filesystem had no room for live in the file's sidecar,
	// which only files carrying a sidecar token can have.
	*carries = Lists(
	    names, size, AttributeIO::kSidecarLinkXattr, strlen(AttributeIO::kSidecarLinkXattr));
	for (const std::string& wanted : fXattrNames)
		*carries = *carries || Lists(names, size, wanted.data(), wanted.size());
	return B_OK;
}

status_t
IndexWalker::ConsiderFile(const std::string& path, std::vector<IndexedFile>* files) const
{
	bool carries = false;
	status_t status = Probe(path, &carries);
	if (status != B_OK || !carries)
		return status;
	IndexRecord record;
	status = ReadFile(path, &record);
	if (status == B_OK)
		files->emplace_back(path, std::move(record));
	return status == B_ENTRY_NOT_FOUND || status == B_IS_A_DIRECTORY ? B_OK : status;
}

status_t
IndexWalker::ReadFile(const std::string& path, IndexRecord* record) const
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return IsExpectedError(errno) ? B_ENTRY_NOT_FOUND : BStatusFromErrno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_ENTRY_NOT_FOUND;
	fAttributeReads.fetch_add(1, std::memory_order_relaxed);
	record->device = info.st_dev;
	record->node = info.st_ino;
	record->modified = Nanoseconds(info.st_mtim);
	record->changed = Nanoseconds(info.st_ctim);
	record->values.assign(fXattrNames.size(), std::nullopt);
	// One listing tells which attributes are there, so the many a contact
	// lacks cost no call each, and the sidecar is asked only when the file
	// carries its token.
	char names[4096];
	size_t size = 0;
	bool listed = ListAttributes(path.c_str(), names, &size);
	bool sidecar = !listed
	    || Lists(
	        names, size, AttributeIO::kSidecarLinkXattr, strlen(AttributeIO::kSidecarLinkXattr));
	for (size_t i = 0; i < fXattrNames.size(); i++) {
		std::string value;
		status_t status = B_ENTRY_NOT_FOUND;
		if (!listed || Lists(names, size, fXattrNames[i].data(), fXattrNames[i].size()))
			status = ReadAttribute(path.c_str(), fXattrNames[i].c_str(), &value);
		if (status == B_ENTRY_NOT_FOUND && sidecar)
			status = AttributeStore::ReadValue(path, fAttributeNames[i].c_str(), &value);
		if (status == B_OK)
			record->values[i] = std::move(value);
		else if (status == -EMFILE || status == -ENFILE || status == B_NO_MEMORY)
			return status;
	}
	return record->HasAny() ? B_OK : B_ENTRY_NOT_FOUND;
}

int
IndexWalker::ProbeAt(int folderFd, const char* name, FileProbe* probe)
{
	// statx with a small mask: no size, owner or birth time to fill in.
	struct statx info;
	if (statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
	        STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME, &info)
	    != 0)
		return errno;
	probe->device = makedev(info.stx_dev_major, info.stx_dev_minor);
	probe->node = info.stx_ino;
	probe->mode = info.stx_mode;
	probe->modified = int64(info.stx_mtime.tv_sec) * 1000000000 + info.stx_mtime.tv_nsec;
	probe->changed = int64(info.stx_ctime.tv_sec) * 1000000000 + info.stx_ctime.tv_nsec;
	return 0;
}

status_t
IndexWalker::IdentifyMount(int fd, MountIdentity* identity, uint64* node)
{
	struct statx info;
	if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0)
		return BStatusFromErrno(errno);
	identity->device = makedev(info.stx_dev_major, info.stx_dev_minor);
	identity->mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
	if (node != nullptr)
		*node = info.stx_ino;
	return B_OK;
}

status_t
IndexWalker::IdentifyMount(const std::string& path, MountIdentity* identity)
{
	struct statx info;
	if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) != 0)
		return BStatusFromErrno(errno);
	identity->device = makedev(info.stx_dev_major, info.stx_dev_minor);
	identity->mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
	return B_OK;
}

status_t
IndexWalker::ReadAttribute(const char* path, const char* xattrName, std::string* value)
{
	char buffer[256];
	ssize_t size = lgetxattr(path, xattrName, buffer, sizeof(buffer));
	if (size >= 0) {
		value->assign(buffer, size_t(size));
		return B_OK;
	}
	// The value can grow between asking its size and reading it; try again.
	for (int attempt = 0; attempt < 4 && errno == ERANGE; attempt++) {
		size = lgetxattr(path, xattrName, nullptr, 0);
		if (size < 0)
			break;
		value->resize(size_t(size));
		size = lgetxattr(path, xattrName, value->data(), value->size());
		if (size >= 0) {
			value->resize(size_t(size));
			return B_OK;
		}
	}
	if (errno == ENODATA || errno == ENOTSUP)
		return B_ENTRY_NOT_FOUND;
	return BStatusFromErrno(errno);
}

std::string
IndexWalker::Join(const std::string& folder, const char* name)
{
	std::string path;
	path.reserve(folder.size() + 1 + strlen(name));
	path = folder;
	if (path.empty() || path.back() != '/')
		path += '/';
	path += name;
	return path;
}
