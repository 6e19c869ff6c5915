#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>

namespace {

constexpr const char* kMarker = ".zem-save-";
constexpr int kCreateAttempts = 100;
// A save takes milliseconds; a temporary file this old was abandoned even
// when its process number has since been reused.
constexpr time_t kStaleSeconds = 60 * 60;

std::string
Join(const std::string& folder, const std::string& name)
{
	return folder == "/" ? "/" + name : folder + "/" + name;
}

// The process number in ".NAME.zem-save-PID-N", or 0.
pid_t
OwnerOf(const std::string& entryName)
{
	size_t marker = entryName.rfind(kMarker);
	if (marker == std::string::npos)
		return 0;
	const char* digits = entryName.c_str() + marker + std::strlen(kMarker);
	char* end = nullptr;
	long pid = std::strtol(digits, &end, 10);
	return end != digits && *end == '-' && pid > 0 ? pid_t(pid) : 0;
}

bool
IsStale(const std::string& path, pid_t owner)
{
	struct stat st;
	if (StorageIO::Lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	if (std::time(nullptr) - st.st_mtime > kStaleSeconds)
		return true;
	if (owner == getpid())
		return false;
	return kill(owner, 0) != 0 && errno == ESRCH;
}

std::vector<std::string>
FolderEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = StorageIO::OpenDir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (struct dirent* entry = StorageIO::ReadDir(dir))
		names.emplace_back(entry->d_name);
	StorageIO::CloseDir(dir);
	return names;
}

} // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

std::string
TemporaryFile::Prefix(const std::string& name)
{
	return "." + name + kMarker;
}

bool
TemporaryFile::IsTemporaryName(const std::string& entryName)
{
	return entryName.size() > 1 && entryName[0] == '.' && OwnerOf(entryName) != 0;
}

std::string
TemporaryFile::TargetPath() const
{
	return Join(fFolder, fName);
}

status_t
TemporaryFile::Create(const std::string& folder, const std::string& name, mode_t mode)
{
	static std::atomic<uint32> sCounter { 0 };
	Discard();
	if (name.empty() || name.find('/') != std::string::npos)
		return B_BAD_VALUE;
	for (int attempt = 0; attempt < kCreateAttempts; attempt++) {
		std::string path = Join(
		    folder, Prefix(name) + std::to_string(getpid()) + "-" + std::to_string(sCounter++));
		int fd = StorageIO::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
		if (fd < 0 && errno == EEXIST)
			continue;
		if (fd < 0)
			return BStatusFromErrno(errno);
		fFd = fd;
		fPath = path;
		fFolder = folder;
		fName = name;
		// The umask must not narrow the mode the caller asked for.
		if (fchmod(fd, mode) != 0) {
			status_t status = BStatusFromErrno(errno);
			Discard();
			return status;
		}
		return B_OK;
	}
	return B_FILE_EXISTS;
}

status_t
TemporaryFile::WriteAll(const void* data, size_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t written = StorageIO::Write(fFd, bytes, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return BStatusFromErrno(errno);
		if (written == 0)
			return B_DEVICE_FULL;
		bytes += written;
		size -= size_t(written);
	}
	return B_OK;
}

status_t
TemporaryFile::Commit()
{
	if (fFd < 0)
		return B_NO_INIT;
	status_t status = B_OK;
	if (StorageIO::Fsync(fFd) != 0)
		status = BStatusFromErrno(errno);
	// A failed close may mean data that never reached the disk.
	if (StorageIO::Close(fFd) != 0 && status == B_OK)
		status = BStatusFromErrno(errno);
	fFd = -1;
	if (status == B_OK && StorageIO::Rename(fPath.c_str(), TargetPath().c_str()) != 0)
		status = BStatusFromErrno(errno);
	if (status != B_OK) {
		Discard();
		return status;
	}
	fPath.clear();
	// The rename is done; a folder that cannot be flushed leaves nothing
	// the caller could act on, and the next flush of the folder carries it.
	SyncFolder(fFolder);
	return B_OK;
}

void
TemporaryFile::Discard()
{
	if (fFd >= 0)
		StorageIO::Close(fFd);
	fFd = -1;
	if (!fPath.empty())
		StorageIO::Unlink(fPath.c_str());
	fPath.clear();
}

int32
TemporaryFile::RemoveStrays(const std::string& folder)
{
	int32 removed = 0;
	for (const std::string& name : FolderEntries(folder)) {
		if (!IsTemporaryName(name))
			continue;
		std::string path = Join(folder, name);
		if (IsStale(path, OwnerOf(name)) && StorageIO::Unlink(path.c_str()) == 0)
			removed++;
	}
	return removed;
}

status_t
TemporaryFile::SyncFolder(const std::string& folder)
{
	int fd = StorageIO::Open(folder.c_str(), O_RDONLY | O_DIRECTORY);
	if (fd < 0)
		return BStatusFromErrno(errno);
	status_t status = StorageIO::Fsync(fd) == 0 ? B_OK : BStatusFromErrno(errno);
	StorageIO::Close(fd);
	return status;
}
