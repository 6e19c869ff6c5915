/*
 * Times a program from just before its spawn to its first painted window, then finds that window's
 * origin.
 */
#include "ShownProgram.h"

namespace {

constexpr long long kShowTimeout = 60000000;

} // namespace

bool
ShownProgram::Show(XObserver& observer, const std::vector<std::string>& argv,
    const std::vector<std::string>& variables)
{
	// Otherwise an earlier program's window could satisfy the wait.
	observer.Reset();
	long long start = XObserver::Now();
	if (!fChild.Start(argv, variables))
		return false;
	long long painted = observer.WaitPainted(1, start + kShowTimeout);
	if (painted < 0)
		return false;
	fWindow = observer.FirstPainted();
	fShowMs = double(painted - start) / 1000.0;
	return observer.Origin(fWindow, &fX, &fY);
}
