// Puts a window's buffer straight onto its X window, from the back end's
// thread and, for small presents, from the thread that drew them, so that
// a blinking caret wakes that thread alone and waits for no answer from
// the X server. It keeps, per surface, the X window, a graphics context
// and the buffer last presented, which an exposed window is repainted
// from: a window costs one buffer instead of two. Which presents may come
// from a window's thread, and that none of them overtakes one still
// queued, is the display server's business.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include <server/DisplayBackend.h>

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

	// The back end's thread: a surface's X window (of display, a
	// Display*) once created, and the surface's end before the window is
	// destroyed. A window whose pixels are not the buffer's 32-bit RGB, or
	// one on a connection the X library does not lock, is not added:
	// false.
	bool Add(int32 surface, void* display, unsigned long window);
	void Remove(int32 surface);
	void RemoveAll();
	// Any thread: false when the surface is not known here, so the
	// present goes another way.
	bool Present(const PresentRequest& request);
	// The back end's thread, when the window was exposed: puts the buffer
	// last presented again; false when the surface is not known here.
	bool Repaint(int32 surface);

	// Held by the back end's thread while it shows a window not known
	// here another way.
	std::mutex& Lock() { return fLock; }

private:
	struct Target {
		void* display = nullptr;
		unsigned long window = 0;
		void* gc = nullptr;
		void* visual = nullptr;
		int depth = 0;
		std::shared_ptr<const SurfaceBuffer> shown;
	};

	// True when the X library read events while it sent.
	bool _Put(const Target& target, const SurfaceBuffer& buffer, const std::vector<BRect>& rects);
	void _Free(Target& target);

	std::function<void()> fWake;
	std::mutex fLock;
	std::map<int32, Target> fTargets;
};
