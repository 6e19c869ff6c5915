#include <cerrno>
#include <condition_variable>
#include <cstring>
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
#include <storage/IndexWalker.h>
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

} // namespace

// Folders waiting to be read, shared by the walk's threads. The walk ends
// when no folder waits and no thread is still reading one.
class IndexWalker::Queue {
public:
	explicit Queue(const std::string& top) { fFolders.push_back(top); }

	// The next folder, or false once the walk is over.
	bool Pop(std::string* folder)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return !fFolders.empty() || fBusy == 0; });
		if (fFolders.empty())
			return false;
		*folder = std::move(fFolders.back());
		fFolders.pop_back();
		fBusy++;
		return true;
	}

	// Hands back the subfolders of a folder that has been read.
	void Finish(std::vector<std::string>& folders)
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			for (std::string& folder : folders)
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
	std::vector<std::string> fFolders;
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

status_t
IndexWalker::Walk(
    const std::string& top, const MountIdentity& mount, std::vector<IndexedFile>* files) const
{
	struct stat info;
	if (lstat(top.c_str(), &info) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;

	Queue queue(top);
	std::vector<std::vector<IndexedFile>> found(static_cast<size_t>(fThreads));
	std::vector<std::thread> helpers;
	for (int32 i = 1; i < fThreads; i++)
		helpers.emplace_back([&, i] { Work(queue, mount, &found[size_t(i)]); });
	Work(queue, mount, &found[0]);
	for (std::thread& helper : helpers)
		helper.join();

	for (std::vector<IndexedFile>& part : found) {
		for (IndexedFile& file : part)
			files->push_back(std::move(file));
	}
	return B_OK;
}

void
IndexWalker::Work(Queue& queue, const MountIdentity& mount, std::vector<IndexedFile>* files) const
{
	std::string folder;
	std::vector<std::string> folders;
	while (queue.Pop(&folder)) {
		if (Cancelled())
			queue.Abandon();
		else
			ReadFolder(folder, mount, &folders, files);
		queue.Finish(folders);
	}
}

void
IndexWalker::ReadFolder(const std::string& path, const MountIdentity& mount,
    std::vector<std::string>* folders, std::vector<IndexedFile>* files) const
{
	int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return;
	MountIdentity here;
	if (IdentifyMount(fd, &here) != B_OK || here != mount) {
		close(fd);
		return;
	}
	if (fFolderHook)
		fFolderHook(path);
	DIR* dir = fdopendir(fd);
	if (dir == nullptr) {
		close(fd);
		return;
	}
	while (const struct dirent* entry = readdir(dir)) {
		const char* name = entry->d_name;
		if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
			continue;
		unsigned char type = entry->d_type;
		struct stat info;
		if (type == DT_UNKNOWN && fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
			type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
		if (type == DT_DIR)
			folders->push_back(Join(path, name));
		else if (type == DT_REG && !AttributeSidecar::IsSidecarName(name)
		    && !TemporaryFile::IsTemporaryName(name))
			ConsiderFile(Join(path, name), files);
	}
	closedir(dir);
}

void
IndexWalker::ConsiderFile(const std::string& path, std::vector<IndexedFile>* files) const
{
	// Most files carry none of the attributes: one cheap probe each before
	// the full read, which stats first and reads again.
	bool carries = false;
	for (const std::string& name : fXattrNames) {
		if (lgetxattr(path.c_str(), name.c_str(), nullptr, 0) >= 0) {
			carries = true;
			break;
		}
	}
	// Values the filesystem had no room for live in the file's sidecar,
	// which only files carrying a sidecar token can have.
	if (!carries && lgetxattr(path.c_str(), AttributeIO::kSidecarLinkXattr, nullptr, 0) >= 0) {
		for (const std::string& name : fAttributeNames) {
			if (AttributeStore::Has(path, name.c_str())) {
				carries = true;
				break;
			}
		}
	}
	IndexRecord record;
	if (carries && ReadFile(path, &record) == B_OK)
		files->emplace_back(path, std::move(record));
}

status_t
IndexWalker::ReadFile(const std::string& path, IndexRecord* record) const
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return BStatusFromErrno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_ENTRY_NOT_FOUND;
	record->device = info.st_dev;
	record->node = info.st_ino;
	record->modified = Nanoseconds(info.st_mtim);
	record->changed = Nanoseconds(info.st_ctim);
	record->values.assign(fXattrNames.size(), std::nullopt);
	for (size_t i = 0; i < fXattrNames.size(); i++) {
		std::string value;
		status_t status = ReadAttribute(path.c_str(), fXattrNames[i].c_str(), &value);
		if (status == B_ENTRY_NOT_FOUND)
			status = AttributeStore::ReadValue(path, fAttributeNames[i].c_str(), &value);
		if (status == B_OK)
			record->values[i] = std::move(value);
	}
	return record->HasAny() ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t
IndexWalker::IdentifyMount(int fd, MountIdentity* identity)
{
	struct statx info;
	if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0)
		return BStatusFromErrno(errno);
	identity->device = makedev(info.stx_dev_major, info.stx_dev_minor);
	identity->mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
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
