#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include <storage/AttributeIO.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/PathParts.h>
#include <support/ProcessStamp.h>
#include <support/RandomHex.h>

namespace {

constexpr const char* kNamePrefix = ".zem-save-";
constexpr size_t kRandomDigits = 16;

constexpr int kNameAttempts = 100;
constexpr size_t kMaxStampSize = 256;

std::string
NewName()
{
	return kNamePrefix + RandomHex(kRandomDigits / 2);
}

// Filesystems without unnamed files, and kernels older than them, refuse
// O_TMPFILE with one of these.
bool
RefusesUnnamed(int error)
{
	return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Linking an unnamed file goes through /proc; without it the file could
// never be given its name.
bool
CanLinkUnnamed()
{
	static const bool can = access("/proc/self/fd", F_OK) == 0;
	return can;
}

std::string
StampOf(int fd)
{
	char buffer[kMaxStampSize];
	ssize_t size
	    = StorageIO::Fgetxattr(fd, AttributeIO::kTemporaryStampXattr, buffer, sizeof(buffer));
	return size > 0 ? std::string(buffer, size_t(size)) : std::string();
}

// Whether the entry is a temporary file whose process has ended, still
// the same file when it is looked at.
bool
IsAbandoned(const std::string& path, struct stat* seen)
{
	int fd = StorageIO::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0)
		return false;
	bool abandoned = StorageIO::Fstat(fd, seen) == 0 && S_ISREG(seen->st_mode)
	    && ProcessStamp::HasEnded(StampOf(fd));
	StorageIO::Close(fd);
	return abandoned;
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

bool
TemporaryFile::IsTemporaryName(const std::string& entryName)
{
	size_t prefix = std::char_traits<char>::length(kNamePrefix);
	if (entryName.size() != prefix + kRandomDigits
	    || entryName.compare(0, prefix, kNamePrefix) != 0)
		return false;
	return entryName.find_first_not_of("0123456789abcdef", prefix) == std::string::npos;
}

std::string
TemporaryFile::TargetPath() const
{
	return PathParts::Join(fFolder, fName);
}

status_t
TemporaryFile::Create(const std::string& folder, const std::string& name, mode_t mode)
{
	Discard();
	if (name.empty() || name.find('/') != std::string::npos)
		return B_BAD_VALUE;
	fFolder = folder;
	fName = name;
	status_t status = _Open(mode);
	// The umask must not narrow the mode the caller asked for.
	if (status == B_OK && fchmod(fFd, mode) != 0)
		status = BStatusFromErrno(errno);
	if (status != B_OK) {
		Discard();
		return status;
	}
	// Without room or support for the stamp the file is still good; a
	// crash while it has a name would only leave it behind for good.
	std::string stamp = ProcessStamp::Current();
	if (!stamp.empty())
		StorageIO::Fsetxattr(fFd, AttributeIO::kTemporaryStampXattr, stamp.data(), stamp.size(), 0);
	return B_OK;
}

status_t
TemporaryFile::_Open(mode_t mode)
{
	if (CanLinkUnnamed()) {
		fFd = StorageIO::Open(fFolder.c_str(), O_RDWR | O_TMPFILE, mode);
		if (fFd >= 0)
			return B_OK;
		if (!RefusesUnnamed(errno))
			return BStatusFromErrno(errno);
	}
	return _TakeFreeName([&](const std::string& path) {
		fFd = StorageIO::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
		return fFd >= 0;
	});
}

status_t
TemporaryFile::_GiveName()
{
	return _TakeFreeName(
	    [&](const std::string& path) { return StorageIO::LinkOpenFile(fFd, path.c_str()) == 0; });
}

status_t
TemporaryFile::_TakeFreeName(const std::function<bool(const std::string&)>& take)
{
	for (int attempt = 0; attempt < kNameAttempts; attempt++) {
		std::string path = PathParts::Join(fFolder, NewName());
		if (take(path)) {
			fPath = path;
			return B_OK;
		}
		if (errno != EEXIST)
			return BStatusFromErrno(errno);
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
	if (status == B_OK && fPath.empty())
		status = _GiveName();
	// A failed close may mean data that never reached the disk.
	if (StorageIO::Close(fFd) != 0 && status == B_OK)
		status = BStatusFromErrno(errno);
	fFd = -1;
	std::string target = TargetPath();
	if (status == B_OK && StorageIO::Rename(fPath.c_str(), target.c_str()) != 0)
		status = BStatusFromErrno(errno);
	if (status != B_OK) {
		Discard();
		return status;
	}
	fPath.clear();
	// The stamp only marks a temporary file; a crash before it goes leaves
	// a hidden attribute that the next save drops.
	StorageIO::Lremovexattr(target.c_str(), AttributeIO::kTemporaryStampXattr);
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

status_t
TemporaryFile::WriteAtomically(const std::string& path, const void* data, size_t size, mode_t mode)
{
	TemporaryFile file;
	status_t status = file.Create(PathParts::Folder(path), PathParts::Leaf(path), mode);
	if (status == B_OK)
		status = file.WriteAll(data, size);
	return status == B_OK ? file.Commit() : status;
}

status_t
TemporaryFile::LinkAs(const std::string& name)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (name.empty() || name.find('/') != std::string::npos)
		return B_BAD_VALUE;
	std::string target = PathParts::Join(fFolder, name);
	int result = fPath.empty() ? StorageIO::LinkOpenFile(fFd, target.c_str())
	                           : StorageIO::RenameNoReplace(fPath.c_str(), target.c_str());
	if (result != 0)
		return BStatusFromErrno(errno);
	fName = name;
	fPath.clear();
	StorageIO::Fremovexattr(fFd, AttributeIO::kTemporaryStampXattr);
	StorageIO::Close(fFd);
	fFd = -1;
	return B_OK;
}

int32
TemporaryFile::RemoveStrays(const std::string& folder)
{
	int32 removed = 0;
	for (const std::string& name : FolderEntries(folder)) {
		if (!IsTemporaryName(name))
			continue;
		std::string path = PathParts::Join(folder, name);
		struct stat seen;
		struct stat now;
		// Only the very file whose stamp was read goes.
		if (IsAbandoned(path, &seen) && StorageIO::Lstat(path.c_str(), &now) == 0
		    && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino
		    && StorageIO::Unlink(path.c_str()) == 0)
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
