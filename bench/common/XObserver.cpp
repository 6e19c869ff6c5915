#include "XObserver.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {

int
IgnoreErrors(Display*, XErrorEvent*)
{
	// A window can go away between its map event and our damage request.
	return 0;
}

} // namespace

XObserver::XObserver()
{
	fDisplay = XOpenDisplay(nullptr);
	if (fDisplay == nullptr) {
		fProblem = "cannot open the display";
		return;
	}
	XSetErrorHandler(IgnoreErrors);
	int major, minor, base, error;
	if (!XDamageQueryExtension(fDisplay, &fDamageEvent, &fDamageError)) {
		fProblem = "the X server has no DAMAGE extension";
		return;
	}
	if (!XTestQueryExtension(fDisplay, &base, &error, &major, &minor)) {
		fProblem = "the X server has no XTEST extension";
		return;
	}
	XSelectInput(fDisplay, DefaultRootWindow(fDisplay), SubstructureNotifyMask);
	XSync(fDisplay, False);
}

XObserver::~XObserver()
{
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
}

long long
XObserver::Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void
XObserver::Reset()
{
	// Take in what is queued, so that old maps do not count as new ones.
	XSync(fDisplay, False);
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
	}
	for (auto& [window, tracked] : fWindows)
		XDamageDestroy(fDisplay, tracked.damage);
	fWindows.clear();
	fFirst = 0;
	fLastPainted = -1;
}

long long
XObserver::WaitPainted(int count, long long deadline)
{
	while (PaintedCount() < count) {
		while (XPending(fDisplay) > 0 && PaintedCount() < count) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			Handle(event);
		}
		if (PaintedCount() >= count)
			break;
		long long left = deadline - Now();
		if (left <= 0)
			return -1;
		struct pollfd server = { ConnectionNumber(fDisplay), POLLIN, 0 };
		poll(&server, 1, int(left / 1000) + 1);
	}
	return fLastPainted;
}

int
XObserver::PaintedCount() const
{
	int painted = 0;
	for (const auto& [window, tracked] : fWindows)
		painted += tracked.painted ? 1 : 0;
	return painted;
}

void
XObserver::Handle(const XEvent& event)
{
	long long now = Now();
	if (event.type == CreateNotify && event.xcreatewindow.override_redirect) {
		// A pop-up is watched from its creation, before its program can
		// draw into it; what it will show until then is what lies beneath.
		const XCreateWindowEvent& created = event.xcreatewindow;
		Tracked tracked;
		tracked.damage = XDamageCreate(fDisplay, created.window, XDamageReportNonEmpty);
		tracked.before = SampleScreen(created.x, created.y, created.width, created.height);
		fWindows[created.window] = std::move(tracked);
		return;
	}
	if (event.type == MapNotify) {
		Track(event.xmap.window);
		return;
	}
	if (event.type != fDamageEvent + XDamageNotify)
		return;
	const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
	auto it = fWindows.find(damage.drawable);
	if (it == fWindows.end() || it->second.painted)
		return;
	XDamageSubtract(fDisplay, it->second.damage, None, None);
	if (!LooksPainted(damage.drawable, it->second.before))
		return;
	it->second.painted = true;
	it->second.when = now;
	fLastPainted = now;
	if (fFirst == 0)
		fFirst = damage.drawable;
}

void
XObserver::Track(Window window)
{
	if (fWindows.count(window) != 0)
		return;
	Tracked tracked;
	tracked.damage = XDamageCreate(fDisplay, window, XDamageReportNonEmpty);
	tracked.before = Sample(window);
	// A window of its own (not a pop-up) is mapped over the plain root of
	// the benchmark's server: drawn already when it is not plain. Its
	// program may draw before this request reaches the server.
	XWindowAttributes attributes;
	bool popup
	    = XGetWindowAttributes(fDisplay, window, &attributes) && attributes.override_redirect;
	bool plain = true;
	for (unsigned long pixel : tracked.before)
		plain &= pixel == tracked.before[0];
	if (!popup && !plain) {
		tracked.painted = true;
		tracked.when = Now();
		fLastPainted = tracked.when;
		if (fFirst == 0)
			fFirst = window;
	}
	// A pop-up created before the last Reset: it has no background and
	// shows what lies beneath until its program draws.
	fWindows[window] = std::move(tracked);
}

// A sample of the window's pixels (every third in each direction) of the
// part that is on screen; empty when it cannot be read.
std::vector<unsigned long>
XObserver::Sample(Window window)
{
	std::vector<unsigned long> pixels;
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(fDisplay, window, &attributes) || attributes.map_state != IsViewable)
		return pixels;
	// Only the part on screen can be read (a cascade runs off its edge).
	int left = 0, top = 0;
	if (!Origin(window, &left, &top))
		return pixels;
	int width = std::min(attributes.width, DisplayWidth(fDisplay, 0) - left);
	int height = std::min(attributes.height, DisplayHeight(fDisplay, 0) - top);
	if (width <= 0 || height <= 0 || left < 0 || top < 0)
		return pixels;
	XImage* image = XGetImage(fDisplay, window, 0, 0, width, height, AllPlanes, ZPixmap);
	if (image == nullptr)
		return pixels;
	for (int y = 0; y < height; y += 3) {
		for (int x = 0; x < width; x += 3)
			pixels.push_back(XGetPixel(image, x, y));
	}
	XDestroyImage(image);
	return pixels;
}

// The same sample of the screen (the root window) over a rectangle: what a
// window created there will show until its program draws.
std::vector<unsigned long>
XObserver::SampleScreen(int left, int top, int width, int height)
{
	std::vector<unsigned long> pixels;
	width = std::min(width, DisplayWidth(fDisplay, 0) - left);
	height = std::min(height, DisplayHeight(fDisplay, 0) - top);
	if (width <= 0 || height <= 0 || left < 0 || top < 0)
		return pixels;
	XImage* image = XGetImage(
	    fDisplay, DefaultRootWindow(fDisplay), left, top, width, height, AllPlanes, ZPixmap);
	if (image == nullptr)
		return pixels;
	for (int y = 0; y < height; y += 3) {
		for (int x = 0; x < width; x += 3)
			pixels.push_back(XGetPixel(image, x, y));
	}
	XDestroyImage(image);
	return pixels;
}

// Painted: no longer one plain colour (the server's clearing) and no longer
// what the window showed when it was mapped (a window without a background
// shows what lies beneath it, and keeps showing it when moved, until its
// program draws).
bool
XObserver::LooksPainted(Window window, const std::vector<unsigned long>& before)
{
	std::vector<unsigned long> now = Sample(window);
	if (now.empty())
		return false;
	bool varied = false;
	for (unsigned long pixel : now)
		varied |= pixel != now[0];
	size_t differing = 0;
	for (size_t i = 0; i < now.size(); i++)
		differing += i >= before.size() || now[i] != before[i] ? 1 : 0;
	return varied && differing * 50 > now.size();
}

bool
XObserver::WaitUnmapped(Window window, long long deadline)
{
	while (Now() < deadline) {
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(fDisplay, window, &attributes)
		    || attributes.map_state != IsViewable)
			return true;
		struct timespec pause = { 0, 1000000 };
		nanosleep(&pause, nullptr);
	}
	return false;
}

Window
XObserver::PaintedAt(int index) const
{
	std::vector<std::pair<long long, Window>> painted;
	for (const auto& [window, tracked] : fWindows) {
		if (tracked.painted)
			painted.emplace_back(tracked.when, window);
	}
	std::sort(painted.begin(), painted.end());
	return index >= 0 && size_t(index) < painted.size() ? painted[size_t(index)].second : 0;
}

bool
XObserver::Origin(Window window, int* x, int* y)
{
	Window child;
	return XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, x, y, &child);
}

void
XObserver::Click(int x, int y)
{
	XTestFakeMotionEvent(fDisplay, -1, x, y, CurrentTime);
	XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
	XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
	XFlush(fDisplay);
}

void
XObserver::Key(const char* keysym)
{
	KeyCode code = XKeysymToKeycode(fDisplay, XStringToKeysym(keysym));
	XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
	XFlush(fDisplay);
}

long long
XObserver::KeyToDamage(
    const char* keysym, Window window, XRectangle area, int minWidth, long long deadline)
{
	// Each drawing the program hands the server is reported as it lands.
	Damage damage = XDamageCreate(fDisplay, window, XDamageReportRawRectangles);
	XSync(fDisplay, False);
	// What the new object reports of the window as it was is no key's.
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		Handle(event);
	}
	long long start = Now();
	Key(keysym);
	long long landed = -1;
	while (landed < 0 && Now() < deadline) {
		while (landed < 0 && XPending(fDisplay) > 0) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type != fDamageEvent + XDamageNotify) {
				Handle(event);
				continue;
			}
			const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
			if (notice.damage != damage) {
				Handle(event);
				continue;
			}
			const XRectangle& got = notice.area;
			bool overlaps = got.x < area.x + area.width && area.x < got.x + got.width
			    && got.y < area.y + area.height && area.y < got.y + got.height;
			if (overlaps && got.width >= minWidth)
				landed = Now();
		}
		if (landed >= 0)
			break;
		struct pollfd server = { ConnectionNumber(fDisplay), POLLIN, 0 };
		poll(&server, 1, 1);
	}
	XDamageDestroy(fDisplay, damage);
	XSync(fDisplay, False);
	return landed < 0 ? -1 : landed - start;
}

void
XObserver::KeyChord(const char* modifier, const char* keysym)
{
	KeyCode held = XKeysymToKeycode(fDisplay, XStringToKeysym(modifier));
	KeyCode code = XKeysymToKeycode(fDisplay, XStringToKeysym(keysym));
	XTestFakeKeyEvent(fDisplay, held, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
	XTestFakeKeyEvent(fDisplay, held, False, CurrentTime);
	XFlush(fDisplay);
}

bool
XObserver::Dump(Window window, const std::string& path)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(fDisplay, window, &attributes))
		return false;
	XImage* image = XGetImage(
	    fDisplay, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
	FILE* out = image != nullptr ? fopen(path.c_str(), "wb") : nullptr;
	if (out == nullptr) {
		if (image != nullptr)
			XDestroyImage(image);
		return false;
	}
	fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
	for (int y = 0; y < attributes.height; y++) {
		for (int x = 0; x < attributes.width; x++) {
			unsigned long pixel = XGetPixel(image, x, y);
			unsigned char rgb[3] = { (unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8),
				(unsigned char)pixel };
			fwrite(rgb, 1, 3, out);
		}
	}
	fclose(out);
	XDestroyImage(image);
	return true;
}
