// A program a benchmark started, with its first window painted as the X
// server saw it, and where that window is, for clicks into it. Used by the
// benchmarks only.
#pragma once

#include <string>
#include <vector>

#include "Child.h"
#include "XObserver.h"

class ShownProgram {
public:
	// Starts argv and waits, a minute at most, for a window of it to be
	// painted; false when none was.
	bool Show(XObserver& observer, const std::vector<std::string>& argv,
	    const std::vector<std::string>& variables);

	Child& Process() { return fChild; }
	Window Shown() const { return fWindow; }
	int X() const { return fX; }
	int Y() const { return fY; }
	// Exec to the window painted.
	double ShowMs() const { return fShowMs; }

private:
	Child fChild;
	Window fWindow = 0;
	int fX = 0;
	int fY = 0;
	double fShowMs = -1;
};
