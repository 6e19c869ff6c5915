// The sync program kept running for the editor's syncs (people-zem-sync
// --serve CONFIG): started at the first sync, asked for each one over a
// pipe, its report read back, and started again when it ended. So the
// password is asked for once per run of the editor, and the program's
// state and folder stay known between syncs, while the network, TLS, XML
// and keyring libraries stay out of the editor. Closing its input ends
// it. One thread at a time (the sync scheduler's) uses it.
#pragma once

#include <string>
#include <sys/types.h>

#include <support/FileDescriptor.h>

struct SyncSummary;

class SyncChild {
public:
	explicit SyncChild(std::string configPath);
	// Ends the program, which is waiting for the next request.
	~SyncChild();

	SyncChild(const SyncChild&) = delete;
	SyncChild& operator=(const SyncChild&) = delete;

	// One sync; false with the reason. Waits for the sync program.
	bool Sync(SyncSummary* summary, std::string* problem);

private:
	bool Start(std::string* problem);
	bool Ask();
	bool ReadReport(std::string* bytes);
	void Stop();

	std::string fConfigPath;
	pid_t fChild = -1;
	FileDescriptor fInput;
	FileDescriptor fOutput;
};
