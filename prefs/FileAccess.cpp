#include "prefs/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "StorageIO.h"
#include "prefs/LanguageFolder.h"

namespace {

status_t
LastError()
{
	return BStatusFromErrno(errno);
}

status_t
CheckRegular(int fd)
{
	struct stat info;
	if (StorageIO::Fstat(fd, &info) != 0)
		return LastError();
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	return S_ISREG(info.st_mode) ? B_OK : B_BAD_VALUE;
}

// A descriptor of a regular file opened for reading, or a negative status.
int
OpenRegular(const char* path, status_t* status)
{
	*status = B_BAD_VALUE;
	if (path == nullptr)
		return -1;
	// Non-blocking, so that opening a FIFO cannot hang the caller's window.
	int fd = StorageIO::Open(path, O_RDONLY | O_NONBLOCK);
	if (fd < 0) {
		*status = LastError();
		return -1;
	}
	*status = CheckRegular(fd);
	if (*status != B_OK) {
		StorageIO::Close(fd);
		return -1;
	}
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	return fd;
}

status_t
ReadAll(int fd, size_t maxSize, std::string* bytes)
{
	char chunk[4096];
	for (;;) {
		ssize_t got = StorageIO::Read(fd, chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return LastError();
		if (got == 0)
			return B_OK;
		if (bytes->size() + size_t(got) > maxSize)
			return BStatusFromErrno(EFBIG);
		bytes->append(chunk, size_t(got));
	}
}

status_t
WriteAll(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = StorageIO::Write(fd, data, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return LastError();
		if (written == 0)
			return B_IO_ERROR;
		data += written;
		size -= size_t(written);
	}
	return B_OK;
}

// Creates a temporary file of a name no other save is using.
int
CreateTemporary(const std::string& folder, const std::string& name, std::string* path)
{
	static std::atomic<uint32> sCounter{0};
	for (int attempt = 0; attempt < 100; attempt++) {
		*path = folder + "/" + TemporaryPrefix(name) + std::to_string(getpid()) + "-"
			+ std::to_string(sCounter++);
		int fd = StorageIO::Open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	errno = EEXIST;
	return -1;
}

void
RemoveStrayTemporaries(const std::string& folder, const std::string& name)
{
	std::vector<std::string> entries;
	if (ListFolderEntries(folder.c_str(), &entries) != B_OK)
		return;
	std::string prefix = TemporaryPrefix(name);
	for (const std::string& entry : entries) {
		if (entry.compare(0, prefix.size(), prefix) == 0)
			StorageIO::Unlink((folder + "/" + entry).c_str());
	}
}

status_t
WriteAndClose(int fd, const std::string& bytes)
{
	status_t status = WriteAll(fd, bytes.data(), bytes.size());
	if (status == B_OK && StorageIO::Fsync(fd) != 0)
		status = LastError();
	if (StorageIO::Close(fd) != 0 && status == B_OK)
		status = LastError();
	return status;
}

void
SyncFolder(const std::string& folder)
{
	// The rename is done; a folder that cannot be flushed changes nothing
	// the caller could act on.
	int fd = StorageIO::Open(folder.c_str(), O_RDONLY | O_DIRECTORY);
	if (fd < 0)
		return;
	StorageIO::Fsync(fd);
	StorageIO::Close(fd);
}

} // namespace

status_t
OpenRegularFile(const char* path, FilePointer* file)
{
	status_t status;
	int fd = OpenRegular(path, &status);
	if (fd < 0)
		return status;
	FILE* stream = fdopen(fd, "r");
	if (stream == nullptr) {
		status = LastError();
		StorageIO::Close(fd);
		return status;
	}
	file->reset(stream);
	return B_OK;
}

status_t
ReadRegularFile(const char* path, size_t maxSize, std::string* bytes)
{
	status_t status;
	int fd = OpenRegular(path, &status);
	if (fd < 0)
		return status;
	bytes->clear();
	status = ReadAll(fd, maxSize, bytes);
	StorageIO::Close(fd);
	return status;
}

std::string
TemporaryPrefix(const std::string& name)
{
	return "." + name + ".tmp-";
}

status_t
WriteFileAtomically(const std::string& folder, const std::string& name, const std::string& bytes)
{
	RemoveStrayTemporaries(folder, name);
	std::string temporary;
	int fd = CreateTemporary(folder, name, &temporary);
	if (fd < 0)
		return LastError();
	status_t status = WriteAndClose(fd, bytes);
	if (status == B_OK
		&& StorageIO::Rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0)
		status = LastError();
	if (status != B_OK) {
		StorageIO::Unlink(temporary.c_str());
		return status;
	}
	SyncFolder(folder);
	return B_OK;
}
