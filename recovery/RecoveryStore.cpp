/*
 * Queues record writes and removals by file name and lets one thread carry them out in the
 * recovery folder. Put and Remove change fPending under fLock and wake _Run, which moves the due
 * entries out of the map, drops the lock and then writes or unlinks the files one after another.
 * Flush and the destructor make everything due at once, and the destructor also waits for the
 * thread to end. TakeOrphans goes past the queue: in the caller's thread it reads the record files
 * oldest first, leaves those of other running programs alone and writes the rest back under this
 * process's stamp.
 */
#include "recovery/RecoveryStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/FileDescriptor.h>
#include <support/OS.h>
#include <support/ProcessStamp.h>

#include "recovery/RecoveryFormat.h"

namespace {

const char* const kFolderName = "people-zem";
const char* const kRecordPrefix = "person-";
constexpr size_t kRecordIdSize = 16;
const char* const kAsideSuffix = ".damaged";
constexpr int kAsideAttempts = 100;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

status_t
LastError()
{
	return BStatusFromErrno(errno);
}

// A whole regular file of at most maxSize bytes. Not followed through a
// link, and opened without blocking, so a FIFO put there cannot hang us.
status_t
ReadRecordFile(const std::string& path, size_t maxSize, std::string* bytes)
{
	int fd = StorageIO::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return LastError();
	FileDescriptor owned(fd);
	struct stat st;
	if (StorageIO::Fstat(fd, &st) != 0)
		return LastError();
	// Asked of the open descriptor, not of the path, so the file that is judged is also the file
	// that is read.
	if (!S_ISREG(st.st_mode))
		return B_BAD_VALUE;
	// Comes before the assign below, so an oversized file costs no memory.
	if (size_t(st.st_size) > maxSize)
		return BStatusFromErrno(EFBIG);
	bytes->assign(size_t(st.st_size), '\0');
	size_t done = 0;
	// One read may return less than was asked for, hence the loop. If the file shrank after Fstat,
	// read returns 0 early and the resize below cuts off the zeros that were never filled. Bytes
	// added after Fstat are not read.
	while (done < bytes->size()) {
		ssize_t got = StorageIO::Read(fd, bytes->data() + done, bytes->size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return LastError();
		if (got == 0)
			break;
		done += size_t(got);
	}
	bytes->resize(done);
	return B_OK;
}

// Without /proc a stamp cannot be made; a file marked so is taken back by
// the next start, which is better than never.
std::string
OwnStamp()
{
	std::string stamp = ProcessStamp::Current();
	return stamp.empty() ? "unknown" : stamp;
}

std::string
ReadFailure(status_t status)
{
	if (status == B_BAD_VALUE)
		return "it is not a plain file";
	if (status == BStatusFromErrno(EFBIG))
		return "it is far too large";
	return BStatusString(status);
}

struct Entry {
	std::string name;
	struct timespec changed;
};

// Sorts by modification time, oldest first, with the name deciding between equal times so that the
// order is always the same. A folder that cannot be opened, such as one not made yet, gives an
// empty list.
std::vector<Entry>
RecordEntries(const std::string& folder)
{
	std::vector<Entry> entries;
	DIR* dir = StorageIO::OpenDir(folder.c_str());
	if (dir == nullptr)
		return entries;
	while (struct dirent* entry = StorageIO::ReadDir(dir)) {
		std::string name = entry->d_name;
		struct stat st;
		// An entry that vanished since ReadDir fails Lstat and is passed over. Lstat also takes a
		// link's own time rather than its target's; ReadRecordFile refuses the link later.
		if (!RecoveryStore::IsRecordName(name)
		    || StorageIO::Lstat((folder + "/" + name).c_str(), &st) != 0)
			continue;
		entries.push_back(Entry { name, st.st_mtim });
	}
	StorageIO::CloseDir(dir);
	std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
		if (a.changed.tv_sec != b.changed.tv_sec)
			return a.changed.tv_sec < b.changed.tv_sec;
		if (a.changed.tv_nsec != b.changed.tv_nsec)
			return a.changed.tv_nsec < b.changed.tv_nsec;
		return a.name < b.name;
	});
	return entries;
}

} // namespace

RecoveryStore::RecoveryStore(std::string folder, Clock clock)
    : fFolder(std::move(folder))
    , fClock(std::move(clock))
    , fOwner(OwnStamp())
{
	// Started in the body, when all members exist, because _Run uses the lock and the map at once.
	fThread = std::thread(&RecoveryStore::_Run, this);
}

RecoveryStore::~RecoveryStore()
{
	{
		// Set under the lock, so the thread cannot test fStopping, miss the wake-up and then sleep
		// for good.
		std::lock_guard<std::mutex> lock(fLock);
		fStopping = true;
	}
	fWake.notify_all();
	fThread.join();
}

status_t
RecoveryStore::DefaultFolder(std::string* folder)
{
	BPath state;
	// The false asks only for the path; nothing is created here.
	status_t status = find_directory(B_USER_STATE_DIRECTORY, &state, false);
	if (status != B_OK)
		return status;
	*folder = std::string(state.Path()) + "/" + kFolderName;
	return B_OK;
}

bigtime_t
RecoveryStore::DueTime(bigtime_t firstChange, bigtime_t lastChange)
{
	// With a first change at 0 s, a last change at 2 s gives min(3, 5) = 3 s, while one at 4.5 s
	// gives min(5.5, 5) = 5 s.
	return std::min(lastChange + kQuietPeriod, firstChange + kLongestDelay);
}

// Accepts exactly 23 characters: the 7 of the prefix and 16 lower-case hex digits, as
// NewRecordName makes them. A name with kAsideSuffix is longer, so a file put aside is not picked
// up again at the next start.
bool
RecoveryStore::IsRecordName(const std::string& entryName)
{
	std::string prefix = kRecordPrefix;
	if (entryName.size() != prefix.size() + kRecordIdSize
	    || entryName.compare(0, prefix.size(), prefix) != 0)
		return false;
	return std::all_of(entryName.begin() + long(prefix.size()), entryName.end(),
	    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string
RecoveryStore::NewRecordName() const
{
	uint8 random[kRecordIdSize / 2] = {};
	if (getrandom(random, sizeof(random), 0) != ssize_t(sizeof(random))) {
		// Without the kernel's numbers the process and a counter still
		// keep names apart.
		static std::atomic<uint32> sCounter { 0 };
		uint32 values[2] = { uint32(getpid()), sCounter++ };
		std::copy_n(reinterpret_cast<const uint8*>(values), sizeof(random), random);
	}
	std::string name = kRecordPrefix;
	const char* digits = "0123456789abcdef";
	// Each byte gives two digits, high half first: 0x3f becomes "3f". Eight bytes fill the 16
	// digits.
	for (uint8 byte : random) {
		name += digits[byte >> 4];
		name += digits[byte & 0x0f];
	}
	return name;
}

// #pragma mark - From the windows

bigtime_t
RecoveryStore::_Now() const
{
	return fClock != nullptr ? fClock() : system_time();
}

void
RecoveryStore::Put(const std::string& name, const RecoveryRecord& record)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		bigtime_t now = _Now();
		// Makes an entry if there is none. _TakeDue erases what it takes, so a change arriving
		// during a write gets a new entry and its own firstChange.
		Pending& pending = fPending[name];
		// A change after a removal starts a new wait.
		if (!pending.record.has_value())
			pending.firstChange = now;
		pending.record = record;
		pending.due = DueTime(pending.firstChange, now);
	}
	fWake.notify_all();
}

void
RecoveryStore::Remove(const std::string& name)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Replaces a waiting write of the same name, which then never reaches the disk. The entry
		// must stay in the map without a record, since an earlier version may already lie in the
		// folder.
		Pending& pending = fPending[name];
		pending.record.reset();
		pending.due = _Now();
	}
	fWake.notify_all();
}

void
RecoveryStore::Flush()
{
	std::unique_lock<std::mutex> lock(fLock);
	fFlushing++;
	fWake.notify_all();
	// An empty map is not enough: the thread empties it before it writes, and fBusy covers that
	// time. The count, unlike a flag, lets several threads flush together.
	fIdle.wait(lock, [this] { return fPending.empty() && !fBusy; });
	fFlushing--;
}

void
RecoveryStore::ClockChanged()
{
	std::lock_guard<std::mutex> lock(fLock);
	fWake.notify_all();
}

// #pragma mark - The writing thread

void
RecoveryStore::_Run()
{
	std::unique_lock<std::mutex> lock(fLock);
	for (;;) {
		Work work = _TakeDue();
		if (work.empty()) {
			// Nothing is due, though entries may still be waiting; Flush tests its own condition
			// again when woken.
			fIdle.notify_all();
			if (fStopping && fPending.empty())
				return;
			_WaitForWork(lock);
			continue;
		}
		fBusy = true;
		// The disk work runs unlocked, so Put and Remove need not wait for it. The work list
		// belongs to this thread alone.
		lock.unlock();
		for (const auto& [name, record] : work)
			_Perform(name, record);
		lock.lock();
		fBusy = false;
	}
}

RecoveryStore::Work
RecoveryStore::_TakeDue()
{
	bool everything = fStopping || fFlushing > 0;
	bigtime_t now = _Now();
	Work work;
	for (auto it = fPending.begin(); it != fPending.end();) {
		if (!everything && it->second.due > now) {
			++it;
			continue;
		}
		work.emplace_back(it->first, std::move(it->second.record));
		it = fPending.erase(it);
	}
	return work;
}

void
RecoveryStore::_WaitForWork(std::unique_lock<std::mutex>& lock)
{
	// A given clock need not run at the speed of real time, so no timeout can be worked out from
	// it. The thread then sleeps until it is notified, by ClockChanged among others.
	if (fPending.empty() || fClock != nullptr) {
		fWake.wait(lock);
		return;
	}
	bigtime_t next = B_INFINITE_TIMEOUT;
	for (const auto& [name, pending] : fPending)
		next = std::min(next, pending.due);
	// A due time that passed since _TakeDue looked at the clock would give a negative wait, so it
	// becomes 0. Waking early does no harm, as _Run simply asks _TakeDue again.
	fWake.wait_for(lock, std::chrono::microseconds(std::max<bigtime_t>(next - _Now(), 0)));
}

void
RecoveryStore::_Perform(const std::string& name, const std::optional<RecoveryRecord>& record)
{
	if (record.has_value()) {
		_Write(name, *record);
		return;
	}
	std::string path = fFolder + "/" + name;
	// A file that is not there counts as removed: its record may have been dropped before it was
	// ever written.
	if (StorageIO::Unlink(path.c_str()) != 0 && errno != ENOENT)
		std::printf(
		    "recovery: could not remove %s: %s\n", path.c_str(), BStatusString(LastError()));
}

status_t
RecoveryStore::_MakeFolder()
{
	// Set only after every check has passed, so a failure is tried again at the next write. It is
	// atomic because TakeOrphans reaches this from the caller's thread while the store's thread
	// may be writing.
	if (fFolderMade)
		return B_OK;
	status_t status = create_directory(fFolder.c_str(), kFolderMode);
	struct stat st;
	if (status == B_OK && StorageIO::Stat(fFolder.c_str(), &st) != 0)
		status = LastError();
	if (status != B_OK)
		return status;
	// What is typed into a person is nobody else's business.
	if (st.st_uid != geteuid())
		return B_NOT_ALLOWED;
	if ((st.st_mode & 077) != 0 && chmod(fFolder.c_str(), kFolderMode) != 0)
		return LastError();
	fFolderMade = true;
	return B_OK;
}

status_t
RecoveryStore::_Write(const std::string& name, const RecoveryRecord& record)
{
	status_t status = _MakeFolder();
	std::string bytes = RecoveryFormat::Encode(record, fOwner);
	if (status == B_OK) {
		status = TemporaryFile::WriteAtomically(
		    fFolder + "/" + name, bytes.data(), bytes.size(), kFileMode);
	}
	if (status != B_OK) {
		std::printf("recovery: could not keep the unsaved changes in %s/%s: %s\n", fFolder.c_str(),
		    name.c_str(), BStatusString(status));
		return status;
	}
	fWrites++;
	return B_OK;
}

// #pragma mark - At the start

std::vector<RecoveryStore::Found>
RecoveryStore::TakeOrphans(std::vector<Damaged>* damaged)
{
	std::vector<Found> found;
	// The list is complete and the directory closed before the first file is adopted, since _Adopt
	// renames and rewrites files in that same folder.
	for (const Entry& entry : RecordEntries(fFolder)) {
		std::optional<Found> adopted = _Adopt(entry.name, damaged);
		if (adopted.has_value())
			found.push_back(std::move(*adopted));
	}
	TemporaryFile::RemoveStrays(fFolder);
	return found;
}

std::optional<RecoveryStore::Found>
RecoveryStore::_Adopt(const std::string& name, std::vector<Damaged>* damaged)
{
	std::string path = fFolder + "/" + name;
	std::string bytes;
	std::string why;
	Found found { name, RecoveryRecord() };
	std::string owner;
	status_t status = ReadRecordFile(path, RecoveryFormat::kMaxFileSize, &bytes);
	// Gone meanwhile: another start took it.
	if (status == B_ENTRY_NOT_FOUND)
		return std::nullopt;
	if (status != B_OK)
		why = ReadFailure(status);
	else
		status = RecoveryFormat::Decode(bytes, &found.record, &owner, &why);
	// Reached both when reading failed and when decoding failed; why holds the reason in either
	// case.
	if (status != B_OK) {
		Damaged report { path, _PutAside(name), why };
		std::printf("recovery: %s cannot be read (%s); %s\n", path.c_str(), why.c_str(),
		    report.keptAs.empty() ? "it stays where it is" : ("kept as " + report.keptAs).c_str());
		if (damaged != nullptr)
			damaged->push_back(report);
		return std::nullopt;
	}
	// A record with our own stamp is adopted without asking whether its owner runs, as that would
	// be this very process.
	if (owner != fOwner && ProcessStamp::IsRunning(owner)) {
		std::printf("recovery: %s belongs to a People.zem that still runs (%s)\n", path.c_str(),
		    owner.c_str());
		return std::nullopt;
	}
	// Ours from now on, so another start leaves it alone.
	_Write(name, found.record);
	return found;
}

// Tries NAME.damaged, then NAME.damaged-1 up to NAME.damaged-99. Only a name already in use leads
// to another try; any other error ends the search. An empty result means the file was not moved.
std::string
RecoveryStore::_PutAside(const std::string& name)
{
	std::string from = fFolder + "/" + name;
	for (int attempt = 0; attempt < kAsideAttempts; attempt++) {
		std::string to = from + kAsideSuffix + (attempt == 0 ? "" : "-" + std::to_string(attempt));
		if (StorageIO::RenameNoReplace(from.c_str(), to.c_str()) == 0)
			return to;
		if (errno != EEXIST)
			break;
	}
	return std::string();
}
