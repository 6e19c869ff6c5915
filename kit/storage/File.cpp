/*
 * Opens a file by path and moves its bytes through the descriptor. The other SetTo forms work out
 * a path and end in the one taking a path, which opens it and then turns folders away. Reading,
 * writing and seeking first return the InitCheck() status if it is not B_OK, so no I/O is tried on
 * an unset object. The constructors drop the status of SetTo, so their callers have to ask
 * InitCheck().
 */
#include <sys/stat.h>
#include <unistd.h>

#include <storage/Directory.h>
#include <storage/EntryPath.h>
#include <storage/File.h>
#include <storage/StorageIO.h>

namespace {

// What a newly created file asks for; the process umask takes bits away, so 022 leaves 0644.
constexpr mode_t kNewFileMode = 0666;

// Writes all of size or reports why not; a short write means no space.
ssize_t
WriteAll(int fd, const void* buffer, size_t size, off_t position, bool positioned)
{
	const char* bytes = static_cast<const char*>(buffer);
	size_t done = 0;
	while (done < size) {
		// Each pass goes on after the bytes already written: with position 100, size 10000 and
		// 4096 done, the next call writes 5904 bytes at 4196.
		ssize_t written = positioned
		    ? StorageIO::Pwrite(fd, bytes + done, size - done, position + off_t(done))
		    : StorageIO::Write(fd, bytes + done, size - done);
		// A signal came before any byte of this pass was written, so the same piece is tried
		// again.
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return BStatusFromErrno(errno);
		// Without this, a call that keeps writing nothing would loop forever.
		if (written == 0)
			return B_DEVICE_FULL;
		done += size_t(written);
	}
	return ssize_t(size);
}

} // namespace

BFile::BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }

BFile::BFile(const entry_ref* ref, uint32 openMode) { SetTo(ref, openMode); }

BFile::BFile(const BEntry* entry, uint32 openMode) { SetTo(entry, openMode); }

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode)
{
	SetTo(dir, path, openMode);
}

status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	fMode = openMode;
	status_t status = Open(path, int(openMode), kNewFileMode);
	if (status != B_OK)
		return status;
	// The system lets a folder be opened for reading, so the type has to be checked after a
	// successful open.
	struct stat st;
	status = GetStat(&st);
	if (status == B_OK && S_ISDIR(st.st_mode))
		status = B_IS_A_DIRECTORY;
	return status == B_OK ? B_OK : Fail(status);
}

status_t
BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	std::string path;
	status_t status = EntryPath::OfRef(ref, &path);
	return status == B_OK ? SetTo(path.c_str(), openMode) : Fail(status);
}

status_t
BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	std::string path;
	status_t status = EntryPath::OfEntry(entry, &path);
	return status == B_OK ? SetTo(path.c_str(), openMode) : Fail(status);
}

status_t
BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode)
{
	if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr)
		return Fail(B_BAD_VALUE);
	// An absolute path leaves dir out of the result, though dir must still be valid to get here.
	if (path[0] == '/')
		return SetTo(path, openMode);
	return SetTo((dir->PathName() + "/" + path).c_str(), openMode);
}

bool
BFile::IsReadable() const
{
	// The access mode is a field, not a set of flags: O_RDONLY is 0 and cannot be tested as a bit,
	// so the field is masked out and compared. O_RDWR passes both this and IsWritable().
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_WRONLY;
}

bool
BFile::IsWritable() const
{
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_RDONLY;
}

ssize_t
BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// One call only, unlike writing: the count may be less than size, and 0 means the end of the
	// file.
	ssize_t result = StorageIO::Read(Descriptor(), buffer, size);
	return result < 0 ? BStatusFromErrno(errno) : result;
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	ssize_t result = StorageIO::Pread(Descriptor(), buffer, size, position);
	return result < 0 ? BStatusFromErrno(errno) : result;
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	return WriteAll(Descriptor(), buffer, size, 0, false);
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	return WriteAll(Descriptor(), buffer, size, position, true);
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	off_t result = StorageIO::Lseek(Descriptor(), position, int(seekMode));
	return result < 0 ? BStatusFromErrno(errno) : result;
}

off_t
BFile::Position() const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// Moving by 0 from the current place reports the offset without changing it.
	off_t result = StorageIO::Lseek(Descriptor(), 0, SEEK_CUR);
	return result < 0 ? BStatusFromErrno(errno) : result;
}

status_t
BFile::GetSize(off_t* size) const
{
	struct stat st;
	if (size == nullptr)
		return B_BAD_VALUE;
	status_t status = GetStat(&st);
	if (status == B_OK)
		*size = st.st_size;
	return status;
}

status_t
BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	return StorageIO::Ftruncate(Descriptor(), size) == 0 ? B_OK : BStatusFromErrno(errno);
}
