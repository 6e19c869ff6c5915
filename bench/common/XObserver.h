// Watches an X server from outside the programs it times: which top-level
// windows get mapped and when each is first painted (a damage event after
// which its contents are no longer one plain colour); clicks and keys through
// the XTEST extension. Used by the benchmarks only.
#pragma once

#include <X11/Xlib.h>
#include <map>
#include <string>
#include <vector>

class XObserver {
public:
	XObserver();
	~XObserver();
	XObserver(const XObserver&) = delete;
	XObserver& operator=(const XObserver&) = delete;

	// Empty when the server and its DAMAGE and XTEST extensions are there.
	const std::string& Problem() const { return fProblem; }

	// Forgets the windows seen so far; the next waits look at new ones.
	void Reset();
	// Waits until count windows mapped since Reset() are painted; the time
	// (CLOCK_MONOTONIC µs) the last of them was seen painted. -1 when the
	// deadline passes first.
	long long WaitPainted(int count, long long deadline);
	// The first window painted since Reset().
	Window FirstPainted() const { return fFirst; }
	bool Origin(Window window, int* x, int* y);
	// True once the window is no longer shown (or gone) before the deadline.
	bool WaitUnmapped(Window window, long long deadline);
	// The painted windows since Reset(), in the order they were painted.
	Window PaintedAt(int index) const;
	void Click(int x, int y);
	void Key(const char* keysym);
	// Presses modifier, then key, and lets both go.
	void KeyChord(const char* modifier, const char* keysym);
	// Presses and lets go keysym, then waits for the server to be given
	// new pixels of the window that overlap the rectangle (window
	// coordinates) and are at least minWidth wide; the time from the key
	// to them in µs, -1 when the deadline passes first.
	long long KeyToDamage(
	    const char* keysym, Window window, XRectangle area, int minWidth, long long deadline);
	// Writes the window's contents as a binary PPM, to find where to click.
	bool Dump(Window window, const std::string& path);

	static long long Now();

private:
	struct Tracked {
		unsigned long damage = 0;
		bool painted = false;
		long long when = 0;
		std::vector<unsigned long> before;
	};

	void Handle(const XEvent& event);
	void Track(Window window);
	std::vector<unsigned long> Sample(Window window);
	std::vector<unsigned long> SampleScreen(int left, int top, int width, int height);
	bool LooksPainted(Window window, const std::vector<unsigned long>& before);
	int PaintedCount() const;

	Display* fDisplay = nullptr;
	int fDamageEvent = 0;
	int fDamageError = 0;
	std::string fProblem;
	std::map<Window, Tracked> fWindows;
	Window fFirst = 0;
	long long fLastPainted = -1;
};
