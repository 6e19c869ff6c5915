/*
 * One worker thread sleeps until a flag set under the lock wakes it, then examines the folder
 * unlocked and sends the result.
 */
#include "contacts/LostContactsScanner.h"

#include <app/Message.h>

#include "find/ContactHealth.h"

// fThread is declared last, so the lock and flags that Run() uses exist before it starts.
LostContactsScanner::LostContactsScanner(const std::string& folder, BMessenger target)
    : fFolder(folder)
    , fTarget(target)
    , fThread([this] { Run(); })
{ }

LostContactsScanner::~LostContactsScanner()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fQuit = true;
	}
	fWake.notify_one();
	fThread.join();
}

void
LostContactsScanner::Request()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fRequested = true;
	}
	fWake.notify_one();
}

void
LostContactsScanner::Run()
{
	while (true) {
		{
			std::unique_lock<std::mutex> lock(fLock);
			fWake.wait(lock, [this] { return fRequested || fQuit; });
			// Quitting wins over a waiting request, which is dropped.
			if (fQuit)
				return;
			// Cleared before the look, so that a request made during it is kept.
			fRequested = false;
		}
		BMessage found(kMsgLostContacts);
		for (const Contact& contact : ContactHealth::ExamineFolder(fFolder)) {
			found.AddString("path", contact.path);
			found.AddInt32("loss", int32(contact.loss));
		}
		// Sent even with no files found, which lets the window drop earlier marks.
		fTarget.SendMessage(&found);
	}
}
