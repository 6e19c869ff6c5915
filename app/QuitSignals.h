// SIGTERM, SIGINT and SIGHUP as a message to the application instead of a
// sudden end. Made at the top of main, before any thread starts, it blocks
// the three signals for the calling thread and so for every thread started
// later; its own thread reads them from a signalfd and posts the message,
// so no work happens inside a signal handler. Until a target is set a
// signal ends the process the usual way; once the target has gone (the
// program is ending anyway) further signals are dropped.
#pragma once

#include <mutex>
#include <thread>

#include <app/Messenger.h>
#include <support/FileDescriptor.h>

class QuitSignals {
public:
	QuitSignals();
	~QuitSignals();

	QuitSignals(const QuitSignals&) = delete;
	QuitSignals& operator=(const QuitSignals&) = delete;

	// Each signal is posted as what with the int32 "signal".
	void SetTarget(const BMessenger& target, uint32 what);

private:
	void _Watch();
	void _Deliver(int signal);

	FileDescriptor fSignals;
	FileDescriptor fStop;
	std::mutex fLock;
	BMessenger fTarget;
	uint32 fWhat = 0;
	bool fHasTarget = false;
	std::thread fThread;
};
