// Keeps the recovery files of changed persons in a private folder, and at
// the next start hands back those that no running program owns.
//
// Windows call Put and Remove; a thread of the store does the file work, so
// a slow disk never holds up a window: Put only copies the record under a
// lock. A record is written once its person has rested for kQuietPeriod,
// and at the latest kLongestDelay after its first unwritten change, so that
// steady typing is kept too. Every file is written whole beside the old one
// and renamed over it. Reading a file, TakeOrphans treats it as outside
// input: a damaged one is put aside under another name and reported.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recovery/RecoveryRecord.h"

class RecoveryStore {
public:
	using Clock = std::function<bigtime_t()>;

	static constexpr bigtime_t kQuietPeriod = 1000000;
	static constexpr bigtime_t kLongestDelay = 5000000;

	struct Found {
		std::string name;
		RecoveryRecord record;
	};

	struct Damaged {
		std::string path;
		// Where the file now lies; empty when it could not be moved.
		std::string keptAs;
		std::string why;
	};

	// The folder is made (mode 0700) at the first write. Without a clock the
	// store uses system_time(); a test's clock only moves by ClockChanged.
	explicit RecoveryStore(std::string folder, Clock clock = nullptr);
	// Does what is pending, then ends the thread.
	~RecoveryStore();

	RecoveryStore(const RecoveryStore&) = delete;
	RecoveryStore& operator=(const RecoveryStore&) = delete;

	// $XDG_STATE_HOME/people-zem, else ~/.local/state/people-zem.
	static status_t DefaultFolder(std::string* folder);
	// When a record changed first at firstChange and last at lastChange
	// (both unwritten) is written.
	static bigtime_t DueTime(bigtime_t firstChange, bigtime_t lastChange);
	static bool IsRecordName(const std::string& entryName);

	const std::string& Folder() const { return fFolder; }
	// A name no other record has.
	std::string NewRecordName() const;

	// From any thread; neither waits for the disk.
	void Put(const std::string& name, const RecoveryRecord& record);
	void Remove(const std::string& name);
	// Does everything pending now; returns once it is on disk.
	void Flush();
	void ClockChanged();

	// The records no running program owns, oldest first; each is rewritten
	// at once as this program's. Damaged files are put aside and listed.
	// Runs in the caller's thread.
	std::vector<Found> TakeOrphans(std::vector<Damaged>* damaged);

	// Files written since the store was made.
	int64 WriteCount() const { return fWrites; }

private:
	struct Pending {
		// None: the file is to go.
		std::optional<RecoveryRecord> record;
		bigtime_t firstChange = 0;
		bigtime_t due = 0;
	};
	typedef std::vector<std::pair<std::string, std::optional<RecoveryRecord>>> Work;

	bigtime_t _Now() const;
	void _Run();
	Work _TakeDue();
	void _WaitForWork(std::unique_lock<std::mutex>& lock);
	void _Perform(const std::string& name, const std::optional<RecoveryRecord>& record);
	status_t _Write(const std::string& name, const RecoveryRecord& record);
	status_t _MakeFolder();
	std::optional<Found> _Adopt(const std::string& name, std::vector<Damaged>* damaged);
	std::string _PutAside(const std::string& name);

	const std::string fFolder;
	const Clock fClock;
	// This process's stamp, written into every file.
	const std::string fOwner;
	std::atomic<int64> fWrites { 0 };
	std::atomic<bool> fFolderMade { false };

	std::mutex fLock;
	std::condition_variable fWake;
	std::condition_variable fIdle;
	std::map<std::string, Pending> fPending;
	bool fBusy = false;
	int32 fFlushing = 0;
	bool fStopping = false;
	std::thread fThread;
};
