// Closes every window of the application without asking anything, for an
// end the user asked for from outside (SIGTERM, SIGINT, SIGHUP): alerts
// take their cancel, person windows keep their unsaved values in their
// recovery files, and every other window is closed as at a normal quit.
// It does not end the application's loop; the caller does.
#pragma once

#include <support/SupportDefs.h>

class BApplication;

class QuietQuit {
public:
	// How long a busy window is waited for before the alerts are looked at
	// again (a window waiting for an alert cannot be locked), and how often.
	static constexpr bigtime_t kLockWait = 100000;
	static constexpr int32 kRounds = 100;

	explicit QuietQuit(BApplication* application)
	    : fApplication(application)
	{ }

	// In the application's thread. False when some window stayed busy for
	// all the rounds; it is then left running.
	bool CloseWindows();

private:
	// Tells every person window that closing asks nothing now.
	void _SilencePersonWindows();
	// One pass over the running windows, alerts first, then in the order
	// they were made, as a normal quit goes. A busy one waits for the next
	// pass. Returns how many windows it saw.
	int32 _CloseRound();

	BApplication* fApplication;
};
