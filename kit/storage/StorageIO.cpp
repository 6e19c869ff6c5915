/*
 * Wraps the system's file calls so that chosen ones can be made to fail on demand. A wrapper first
 * asks Inject with its kind of call; on true it returns the failure value with errno set,
 * otherwise it goes on to the system. A StorageFault arms the one process-wide plan when
 * constructed and disarms it when destroyed. The plan's lock guards the counters, and its atomic
 * flag keeps unarmed calls free of locking.
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

#include <storage/StorageIO.h>

namespace {

// The armed fault. The flag lets every unarmed call pass without the lock.
struct FaultPlan {
	// Guards the fields below; armed is written under it too but may be read without it.
	std::mutex lock;
	std::atomic<bool> armed { false };
	// Number of the latest fault armed, by which a StorageFault knows whether the plan is still
	// its own.
	uint64 generation = 0;
	// Bit mask of the storage_call kinds that count.
	uint32 calls = 0;
	// Which matching call fails first, counted from 1.
	int32 failAt = 0;
	// How many calls fail in a row; negative means without end.
	int32 failCount = 0;
	int error = 0;
	// Matching calls since arming, including those let through.
	int32 seen = 0;
	int32 failed = 0;
};

FaultPlan&
Plan()
{
	// Built on first use, so it also works for calls made while other static objects are being
	// constructed.
	static FaultPlan plan;
	return plan;
}

// True when this call is to fail; errno is then set to the planned error.
bool
Inject(storage_call call)
{
	FaultPlan& plan = Plan();
	if (!plan.armed.load(std::memory_order_acquire))
		return false;
	std::lock_guard<std::mutex> guard(plan.lock);
	// Checked again because the fault may have been disarmed while this thread waited; under the
	// lock a relaxed load is enough.
	if (!plan.armed.load(std::memory_order_relaxed) || (plan.calls & call) == 0)
		return false;
	plan.seen++;
	if (plan.seen < plan.failAt)
		return false;
	// With failAt 3 and failCount 2, calls 3 and 4 fail and call 5 passes, as 5 >= 3 + 2. A
	// failCount of 0 fails none.
	if (plan.failCount >= 0 && plan.seen >= plan.failAt + plan.failCount)
		return false;
	plan.failed++;
	// _exit runs no exit handlers and flushes no stdio buffers, so the files stay as an abrupt end
	// would leave them.
	if (plan.error == StorageFault::kCrash)
		_exit(StorageFault::kCrashExitCode);
	errno = plan.error;
	return true;
}

} // namespace

namespace StorageIO {

int
Open(const char* path, int flags, mode_t mode)
{
	if (Inject(kCallOpen))
		return -1;
	// O_CLOEXEC keeps the descriptor out of programs started by exec.
	return ::open(path, flags | O_CLOEXEC, mode);
}

int
Close(int fd)
{
	if (Inject(kCallClose)) {
		// The descriptor is gone either way, as after a real failed close.
		int error = errno;
		::close(fd);
		// The real close may have changed errno, and the caller must see the planned error.
		errno = error;
		return -1;
	}
	return ::close(fd);
}

int
Fsync(int fd)
{
	return Inject(kCallFsync) ? -1 : ::fsync(fd);
}

int
Rename(const char* from, const char* to)
{
	return Inject(kCallRename) ? -1 : ::rename(from, to);
}

int
RenameNoReplace(const char* from, const char* to)
{
	if (Inject(kCallRename))
		return -1;
	if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return 0;
	if (errno != EINVAL && errno != ENOSYS)
		return -1;
	// A filesystem without the flag: check, then rename; not atomic.
	struct stat st;
	// lstat, so that even a dangling link counts as an existing target. Called directly, it does
	// not add to the plan's count.
	if (::lstat(to, &st) == 0) {
		errno = EEXIST;
		return -1;
	}
	return ::rename(from, to);
}

int
LinkOpenFile(int fd, const char* path)
{
	if (Inject(kCallLink))
		return -1;
	// Through /proc, which needs no privilege; the descriptor itself
	// (AT_EMPTY_PATH) only serves a process that may read any folder.
	std::string proc = "/proc/self/fd/" + std::to_string(fd);
	// The /proc entry is itself a link; without AT_SYMLINK_FOLLOW the call would act on that link
	// and not on the open file.
	if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
		return 0;
	// ENOENT may mean that /proc is not mounted, so the direct way is tried; other errors are
	// final.
	if (errno != ENOENT)
		return -1;
	return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

int
Unlink(const char* path)
{
	return Inject(kCallUnlink) ? -1 : ::unlink(path);
}

int
Rmdir(const char* path)
{
	return Inject(kCallRmdir) ? -1 : ::rmdir(path);
}

int
Mkdir(const char* path, mode_t mode)
{
	return Inject(kCallMkdir) ? -1 : ::mkdir(path, mode);
}

int
Stat(const char* path, struct stat* st)
{
	// The four stat-like wrappers share kCallStat, so failAt counts across them in the order they
	// are called.
	return Inject(kCallStat) ? -1 : ::stat(path, st);
}

int
Lstat(const char* path, struct stat* st)
{
	return Inject(kCallStat) ? -1 : ::lstat(path, st);
}

int
Fstat(int fd, struct stat* st)
{
	return Inject(kCallStat) ? -1 : ::fstat(fd, st);
}

int
Fstatvfs(int fd, struct statvfs* st)
{
	return Inject(kCallStat) ? -1 : ::fstatvfs(fd, st);
}

ssize_t
ReadLink(const char* path, char* buffer, size_t size)
{
	return Inject(kCallReadLink) ? -1 : ::readlink(path, buffer, size);
}

ssize_t
Read(int fd, void* buffer, size_t size)
{
	return Inject(kCallRead) ? -1 : ::read(fd, buffer, size);
}

ssize_t
Pread(int fd, void* buffer, size_t size, off_t offset)
{
	return Inject(kCallRead) ? -1 : ::pread(fd, buffer, size, offset);
}

ssize_t
Write(int fd, const void* buffer, size_t size)
{
	return Inject(kCallWrite) ? -1 : ::write(fd, buffer, size);
}

ssize_t
Pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
	return Inject(kCallWrite) ? -1 : ::pwrite(fd, buffer, size, offset);
}

int
Ftruncate(int fd, off_t size)
{
	return Inject(kCallTruncate) ? -1 : ::ftruncate(fd, size);
}

off_t
Lseek(int fd, off_t offset, int whence)
{
	return Inject(kCallSeek) ? -1 : ::lseek(fd, offset, whence);
}

ssize_t
Fgetxattr(int fd, const char* name, void* value, size_t size)
{
	return Inject(kCallGetXattr) ? -1 : ::fgetxattr(fd, name, value, size);
}

ssize_t
Lgetxattr(const char* path, const char* name, void* value, size_t size)
{
	return Inject(kCallGetXattr) ? -1 : ::lgetxattr(path, name, value, size);
}

int
Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
	return Inject(kCallSetXattr) ? -1 : ::fsetxattr(fd, name, value, size, flags);
}

ssize_t
Flistxattr(int fd, char* list, size_t size)
{
	return Inject(kCallListXattr) ? -1 : ::flistxattr(fd, list, size);
}

int
Fremovexattr(int fd, const char* name)
{
	return Inject(kCallRemoveXattr) ? -1 : ::fremovexattr(fd, name);
}

int
Lremovexattr(const char* path, const char* name)
{
	return Inject(kCallRemoveXattr) ? -1 : ::lremovexattr(path, name);
}

DIR*
OpenDir(const char* path)
{
	if (Inject(kCallOpenDir))
		return nullptr;
	// Opened directly, so only kCallOpenDir counts it, not kCallOpen. O_DIRECTORY makes anything
	// but a folder fail.
	int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	DIR* dir = ::fdopendir(fd);
	// fdopendir owns the descriptor only on success, so on failure it must be closed here.
	if (dir == nullptr) {
		int error = errno;
		::close(fd);
		errno = error;
	}
	return dir;
}

struct dirent*
ReadDir(DIR* dir)
{
	if (Inject(kCallReadDir))
		return nullptr;
	// readdir returns null at the end and on error alike; clearing errno first lets the caller
	// tell them apart.
	errno = 0;
	return ::readdir(dir);
}

int
CloseDir(DIR* dir)
{
	// Shares kCallClose with Close. The stream is released even when failure is reported, so the
	// caller must not close it again.
	if (Inject(kCallClose)) {
		int error = errno;
		::closedir(dir);
		errno = error;
		return -1;
	}
	return ::closedir(dir);
}

} // namespace StorageIO

StorageFault::StorageFault(uint32 calls, int32 failAt, int error, int32 failCount)
{
	FaultPlan& plan = Plan();
	std::lock_guard<std::mutex> guard(plan.lock);
	// Arming replaces the whole plan and restarts the counts, so an earlier fault that is still
	// alive no longer has effect.
	plan.generation++;
	plan.calls = calls;
	plan.failAt = failAt < 1 ? 1 : failAt;
	plan.failCount = failCount;
	plan.error = error;
	plan.seen = 0;
	plan.failed = 0;
	// Set while the lock is held, so a call that sees the flag waits and then finds the plan
	// complete.
	plan.armed.store(true, std::memory_order_release);
	fGeneration = plan.generation;
}

StorageFault::~StorageFault()
{
	FaultPlan& plan = Plan();
	std::lock_guard<std::mutex> guard(plan.lock);
	// A newer fault armed since this one stays armed.
	if (plan.generation == fGeneration)
		plan.armed.store(false, std::memory_order_release);
}

int32
StorageFault::Seen() const
{
	FaultPlan& plan = Plan();
	std::lock_guard<std::mutex> guard(plan.lock);
	// Counts belong to the shared plan: once a newer fault is armed, an older object reports the
	// newer one's numbers.
	return plan.seen;
}

int32
StorageFault::Failed() const
{
	FaultPlan& plan = Plan();
	std::lock_guard<std::mutex> guard(plan.lock);
	return plan.failed;
}
