// The one seam through which the storage kit reaches the system: every call
// that touches files, folders or attributes passes here, so a test can make
// the Nth matching call fail with any errno. Each function behaves like the
// system call of the same name (-1 or null with errno set on failure).
// This type does no retrying and no error translation; callers do that.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <support/SupportDefs.h>

// The calls a fault can be aimed at; combine with |.
enum storage_call : uint32 {
	kCallOpen = 1u << 0,
	kCallClose = 1u << 1,
	kCallFsync = 1u << 2,
	kCallRename = 1u << 3,
	kCallUnlink = 1u << 4,
	kCallRmdir = 1u << 5,
	kCallMkdir = 1u << 6,
	kCallStat = 1u << 7, // stat, lstat, fstat and fstatvfs
	kCallGetXattr = 1u << 8,
	kCallSetXattr = 1u << 9,
	kCallListXattr = 1u << 10,
	kCallRemoveXattr = 1u << 11,
	kCallOpenDir = 1u << 12,
	kCallReadDir = 1u << 13,
	kCallRead = 1u << 14, // read and pread
	kCallWrite = 1u << 15, // write and pwrite
	kCallTruncate = 1u << 16,
	kCallSeek = 1u << 17,
	kCallReadLink = 1u << 18,
	kCallLink = 1u << 19,
	kCallAny = 0xffffffffu,
};

namespace StorageIO {

int Open(const char* path, int flags, mode_t mode = 0);
int Close(int fd);
int Fsync(int fd);
int Rename(const char* from, const char* to);
// Fails with EEXIST instead of replacing an existing entry.
int RenameNoReplace(const char* from, const char* to);
// Gives the open file of a descriptor made with O_TMPFILE the name path;
// EEXIST when path is taken.
int LinkOpenFile(int fd, const char* path);
int Unlink(const char* path);
int Rmdir(const char* path);
int Mkdir(const char* path, mode_t mode);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
int Fstatvfs(int fd, struct statvfs* st);
ssize_t ReadLink(const char* path, char* buffer, size_t size);

ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Pread(int fd, void* buffer, size_t size, off_t offset);
ssize_t Write(int fd, const void* buffer, size_t size);
ssize_t Pwrite(int fd, const void* buffer, size_t size, off_t offset);
int Ftruncate(int fd, off_t size);
off_t Lseek(int fd, off_t offset, int whence);

ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size);
ssize_t Lgetxattr(const char* path, const char* name, void* value, size_t size);
int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
ssize_t Flistxattr(int fd, char* list, size_t size);
int Fremovexattr(int fd, const char* name);
int Lremovexattr(const char* path, const char* name);

// The folder stream always has its descriptor closed on exec.
DIR* OpenDir(const char* path);
// Null with errno 0 at the end, null with errno set on failure.
struct dirent* ReadDir(DIR* dir);
int CloseDir(DIR* dir);

} // namespace StorageIO

// Makes matching storage calls fail while it lives: the failAt-th matching
// call (counting from 1) and the failCount - 1 after it (-1: every one from
// then on) return the error instead of reaching the system. One fault is
// armed at a time for the whole process; a new one replaces the old.
class StorageFault {
public:
	// As the error: the process ends with _exit(kCrashExitCode) right before
	// the call, as if it had crashed there.
	static constexpr int kCrash = -1;
	static constexpr int kCrashExitCode = 86;

	StorageFault(uint32 calls, int32 failAt, int error, int32 failCount = 1);
	~StorageFault();
	StorageFault(const StorageFault&) = delete;
	StorageFault& operator=(const StorageFault&) = delete;

	// Matching calls seen and failed since this fault was armed.
	int32 Seen() const;
	int32 Failed() const;

private:
	uint64 fGeneration = 0;
};
