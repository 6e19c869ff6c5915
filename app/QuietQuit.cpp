#include "app/QuietQuit.h"

#include <algorithm>
#include <vector>

#include <app/Application.h>
#include <interface/Alert.h>

#include "person/PeopleWindow.h"

namespace {

struct Closing {
	BMessenger window;
	// Alerts first: a window waiting for an answer holds its own lock.
	bool alert;
};

} // namespace

bool
QuietQuit::CloseWindows()
{
	for (int32 round = 0; round < kRounds; round++) {
		// Windows opened meanwhile (an alert, a colouring window) are
		// silenced and closed in the next round.
		_SilencePersonWindows();
		if (_CloseRound() == 0)
			return true;
	}
	return false;
}

void
QuietQuit::_SilencePersonWindows()
{
	fApplication->VisitWindows([](BWindow* window) {
		// One not yet running may still be under construction in another
		// thread; it is looked at in a later round.
		if (!window->IsRunning())
			return true;
		if (auto* person = dynamic_cast<PeopleWindow*>(window))
			person->QuitWithoutQuestions();
		return true;
	});
}

int32
QuietQuit::_CloseRound()
{
	std::vector<Closing> windows;
	fApplication->VisitWindows([&](BWindow* window) {
		// One never shown belongs to whoever made it, who holds its lock.
		if (window->IsRunning())
			windows.push_back(
			    Closing { BMessenger(nullptr, window), dynamic_cast<BAlert*>(window) != nullptr });
		return true;
	});
	std::stable_partition(
	    windows.begin(), windows.end(), [](const Closing& closing) { return closing.alert; });
	for (const Closing& closing : windows) {
		if (closing.window.LockTargetWithTimeout(kLockWait) != B_OK)
			continue;
		BLooper* looper = nullptr;
		closing.window.Target(&looper);
		if (looper == nullptr)
			continue;
		if (auto* person = dynamic_cast<PeopleWindow*>(looper))
			person->QuitWithoutQuestions();
		// Asked only so that each does its part (an alert answers with its
		// cancel, a menu tells its opener); the answer cannot keep it.
		looper->QuitRequested();
		looper->Quit();
	}
	return int32(windows.size());
}
