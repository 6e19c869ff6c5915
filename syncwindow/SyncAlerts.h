// Which sync errors deserve an alert: a new one does; the same one again
// (the next try after a save, the next period) does not, nor one that
// differs only in how long the network took to fail ("after 3 ms"); a
// sync that completes, or new settings, make the next error new again.
#pragma once

#include <string>

class SyncAlerts {
public:
	// error empty: the sync completed.
	bool Deserves(const std::string& error);
	void Reset() { fShown.clear(); }

	// The error without its durations and sizes.
	static std::string Gist(const std::string& error);

private:
	std::string fShown;
};
