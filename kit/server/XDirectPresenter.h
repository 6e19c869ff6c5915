// Puts small presents of a window's buffer straight onto its X window from
// the thread that drew them, so that a blinking caret wakes that thread
// alone and waits for no answer from the X server. It keeps, per surface,
// the X window, a graphics context and SDL's window surface (the copy of
// what was presented, which an exposed window is repainted from), and
// writes into both. Which presents may take this way, and that none of
// them overtakes one still queued, is the display server's business; the
// SDL calls stay in the back end's thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include <server/DisplayBackend.h>

struct SDL_Surface;
struct SDL_Window;

class XDirectPresenter {
public:
	// wake makes the back end's thread look at the connection again: a
	// present may read the server's events off it, which the descriptor
	// that thread waits on no longer shows.
	explicit XDirectPresenter(std::function<void()> wake)
	    : fWake(std::move(wake))
	{ }
	~XDirectPresenter();
	XDirectPresenter(const XDirectPresenter&) = delete;
	XDirectPresenter& operator=(const XDirectPresenter&) = delete;

	// The back end's thread: a surface's window once created, and the
	// surface's end before SDL destroys its window. A window off X, or one
	// whose pixels are not the buffer's 32-bit RGB, is never added.
	void Add(int32 surface, SDL_Window* window);
	void Remove(int32 surface);
	void RemoveAll();
	// With Lock() held, as SDL may make its surface again each time it is
	// asked for it: the surface it gave.
	void SetWindowSurface(int32 surface, SDL_Surface* windowSurface);

	// Any thread: false when the surface is not known here (yet), so the
	// present goes the usual way.
	bool Present(const PresentRequest& request);

	// Held by the back end's thread while it asks for, writes or shows
	// SDL's surface.
	std::mutex& Lock() { return fLock; }

private:
	struct Target {
		void* display = nullptr;
		unsigned long window = 0;
		void* gc = nullptr;
		void* visual = nullptr;
		int depth = 0;
		SDL_Surface* surface = nullptr;
	};

	static void _CopyToSurface(const PresentRequest& request, SDL_Surface* surface);
	// True when the X library read events while it sent.
	bool _Put(const Target& target, const PresentRequest& request);
	void _Free(Target& target);

	std::function<void()> fWake;
	std::mutex fLock;
	std::map<int32, Target> fTargets;
};
