// Looks through the people folder for files that lost their fields, on a
// thread of its own so that no window reads the disk, and posts what it
// found to a window: kMsgLostContacts with "path" (string) and "loss"
// (int32, a ContactLoss) per file. Requests that come while a look runs
// are folded into one more look.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <app/Messenger.h>
#include <support/SupportDefs.h>

class LostContactsScanner {
public:
	static constexpr uint32 kMsgLostContacts = FourCC("PZlc");

	LostContactsScanner(const std::string& folder, BMessenger target);
	// Waits for a look that runs to end.
	~LostContactsScanner();
	LostContactsScanner(const LostContactsScanner&) = delete;
	LostContactsScanner& operator=(const LostContactsScanner&) = delete;

	void Request();

private:
	void Run();

	std::string fFolder;
	BMessenger fTarget;
	std::mutex fLock;
	std::condition_variable fWake;
	bool fRequested = false;
	bool fQuit = false;
	std::thread fThread;
};
