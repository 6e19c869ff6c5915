#include "prefs/FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/PathParts.h>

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

// A replacement keeps the old file's permissions; a new file is readable
// by others, as most settings files are.
mode_t
ModeFor(const std::string& path)
{
	constexpr mode_t kNewFileMode = 0644;
	struct stat st;
	return StorageIO::Stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : kNewFileMode;
}

// Earlier builds named their temporary files ".NAME.tmp-..."; only one
// process writes the settings, so any of them is left over.
void
RemoveEarlierTemporaries(const std::string& folder, const std::string& name)
{
	std::vector<std::string> entries;
	if (ListFolderEntries(folder.c_str(), &entries) != B_OK)
		return;
	std::string prefix = "." + name + ".tmp-";
	for (const std::string& entry : entries) {
		if (entry.compare(0, prefix.size(), prefix) == 0)
			StorageIO::Unlink((folder + "/" + entry).c_str());
	}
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

status_t
WriteFileAtomically(const std::string& folder, const std::string& name, const std::string& bytes)
{
	TemporaryFile::RemoveStrays(folder);
	RemoveEarlierTemporaries(folder, name);
	std::string path = PathParts::Join(folder, name);
	return TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), ModeFor(path));
}
