/*
 * Wraps one Xlib connection, from Open() to Close(), behind calls that trade in window ids as text
 * and do nothing, or give an empty, false or zero result, while no connection is open.
 * VisibleWindows() walks the root's children and fills each entry through Geometry() and Title().
 * Three calls depend on an earlier one: ServerTime() needs the window from ShowOwnWindow(),
 * WaitUntilProbeIsManaged() the one from ShowProbeWindow(), and StartupMessages() the event mask
 * set by WatchStartupMessages().
 */
#include "XDisplayLink.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <cstring>

#include "common/Wait.h"

namespace e2e {

namespace {

	// A window that vanishes between finding and asking about it is an
	// answer ("gone"), not a reason for the X library to end the test.
	int IgnoreXError(Display*, XErrorEvent*) { return 0; }

	// Base 0 takes decimal and 0x ids alike; text that is no number gives window 0, which no real
	// window has.
	Window WindowFor(const std::string& id) { return Window(std::strtoul(id.c_str(), nullptr, 0)); }

	// Reads one 8-bit property as text. The length 1024 counts 32-bit units, so at most 4096 bytes
	// come back. A property of another type than asked for yields no items, hence an empty string,
	// which lets Title() go on to its second source.
	std::string PropertyText(Display* display, Window window, Atom property, Atom type)
	{
		Atom actualType = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType,
		        &format, &count, &after, &data)
		        != Success
		    || data == nullptr)
			return std::string();
		std::string text = format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
		XFree(data);
		return text;
	}

} // namespace

XDisplayLink::~XDisplayLink() { Close(); }

status_t
XDisplayLink::Open(const std::string& display)
{
	Close();
	// The handler is one for the whole process and replaces Xlib's default, which exits on a
	// protocol error; it has to be in place before a vanished window is queried.
	XSetErrorHandler(IgnoreXError);
	fDisplay = XOpenDisplay(display.c_str());
	return fDisplay != nullptr ? B_OK : B_ERROR;
}

void
XDisplayLink::Close()
{
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
	fDisplay = nullptr;
	fOwnWindow = 0;
	fPartial.clear();
	fStartupMessages.clear();
}

void
XDisplayLink::Sync()
{
	if (fDisplay != nullptr)
		XSync(fDisplay, False);
}

std::vector<ShownWindow>
XDisplayLink::VisibleWindows()
{
	std::vector<ShownWindow> shown;
	if (fDisplay == nullptr)
		return shown;
	Window root = DefaultRootWindow(fDisplay);
	Window parent = None;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(fDisplay, root, &root, &parent, &children, &count) == 0)
		return shown;
	for (unsigned int index = 0; index < count; index++) {
		ShownWindow window;
		window.id = std::to_string(children[index]);
		// A child destroyed since XQueryTree, or one not mapped, fails here and is left out.
		if (!Geometry(window.id, &window.frame))
			continue;
		window.title = Title(window.id);
		shown.push_back(window);
	}
	if (children != nullptr)
		XFree(children);
	return shown;
}

std::string
XDisplayLink::Title(const std::string& id)
{
	if (fDisplay == nullptr)
		return std::string();
	Window window = WindowFor(id);
	Atom utf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	std::string title
	    = PropertyText(fDisplay, window, XInternAtom(fDisplay, "_NET_WM_NAME", False), utf8);
	if (title.empty())
		title = PropertyText(fDisplay, window, XA_WM_NAME, AnyPropertyType);
	return title;
}

bool
XDisplayLink::Geometry(const std::string& id, WindowGeometry* geometry)
{
	if (fDisplay == nullptr)
		return false;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(fDisplay, WindowFor(id), &attributes) == 0
	    || attributes.map_state != IsViewable)
		return false;
	*geometry = { attributes.x, attributes.y, attributes.width, attributes.height };
	return true;
}

std::string
XDisplayLink::ShowOwnWindow(const std::string& title, WindowGeometry frame)
{
	if (fDisplay == nullptr)
		return std::string();
	Window root = DefaultRootWindow(fDisplay);
	Window window = XCreateSimpleWindow(fDisplay, root, frame.x, frame.y, unsigned(frame.width),
	    unsigned(frame.height), 0, 0, WhitePixel(fDisplay, DefaultScreen(fDisplay)));
	XStoreName(fDisplay, window, title.c_str());
	// ServerTime() waits for property events on this window, so they must be selected here. The
	// title is stored before that and so queues no event of its own.
	XSelectInput(fDisplay, window, PropertyChangeMask);
	XMapRaised(fDisplay, window);
	XSync(fDisplay, False);
	fOwnWindow = window;
	return std::to_string(window);
}

void
XDisplayLink::ShowProbeWindow()
{
	if (fDisplay == nullptr)
		return;
	fProbe = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 8, 8, 0, 0, 0);
	XMapWindow(fDisplay, fProbe);
	XSync(fDisplay, False);
}

bool
XDisplayLink::WaitUntilProbeIsManaged()
{
	if (fDisplay == nullptr || fProbe == 0)
		return false;
	Atom state = XInternAtom(fDisplay, "WM_STATE", False);
	// The WM_STATE property has the atom WM_STATE as its type too. While it is missing the type
	// stays None, which the atom, created on demand above, cannot equal.
	bool managed = WaitUntil([&] {
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		XGetWindowProperty(fDisplay, fProbe, state, 0, 2, False, AnyPropertyType, &type, &format,
		    &count, &after, &data);
		if (data != nullptr)
			XFree(data);
		return type == state;
	});
	XDestroyWindow(fDisplay, fProbe);
	XSync(fDisplay, False);
	fProbe = 0;
	return managed;
}

unsigned long
XDisplayLink::ServerTime()
{
	if (fDisplay == nullptr || fOwnWindow == 0)
		return 0;
	// A property change is stamped with the server's time.
	Atom atom = XInternAtom(fDisplay, "ZEM_TEST_TIME", False);
	// Replacing the property with zero bytes still raises a PropertyNotify; XWindowEvent then
	// flushes the request and blocks until an event matches.
	XChangeProperty(fDisplay, fOwnWindow, atom, XA_STRING, 8, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(""), 0);
	XEvent event;
	XWindowEvent(fDisplay, fOwnWindow, PropertyChangeMask, &event);
	return event.xproperty.time;
}

void
XDisplayLink::WatchStartupMessages()
{
	if (fDisplay == nullptr)
		return;
	// Startup messages are sent to the root window under PropertyChangeMask, so selecting that
	// mask is what delivers them.
	XSelectInput(fDisplay, DefaultRootWindow(fDisplay), PropertyChangeMask);
	XSync(fDisplay, False);
}

std::vector<std::string>
XDisplayLink::StartupMessages()
{
	if (fDisplay == nullptr)
		return fStartupMessages;
	XSync(fDisplay, False);
	Atom begin = XInternAtom(fDisplay, "_NET_STARTUP_INFO_BEGIN", False);
	Atom more = XInternAtom(fDisplay, "_NET_STARTUP_INFO", False);
	XEvent event;
	while (XCheckTypedEvent(fDisplay, ClientMessage, &event)) {
		const XClientMessageEvent& message = event.xclient;
		if (message.format != 8 || (message.message_type != begin && message.message_type != more))
			continue;
		auto partial = fPartial.begin();
		while (partial != fPartial.end() && partial->first != message.window)
			partial++;
		// A begin from a window with an unfinished text drops that text and starts over.
		if (message.message_type == begin || partial == fPartial.end()) {
			if (partial == fPartial.end())
				partial = fPartial.insert(fPartial.end(), { message.window, std::string() });
			partial->second.clear();
		}
		const char* bytes = message.data.b;
		// An event carries 20 bytes, and a piece with a NUL ends the message: 45 bytes come as 20,
		// 20 and 5. A text of exactly 40 needs a third piece of length 0 to be complete.
		size_t length = strnlen(bytes, 20);
		partial->second.append(bytes, length);
		if (length < 20) {
			fStartupMessages.push_back(partial->second);
			fPartial.erase(partial);
		}
	}
	// The list grows over calls until Close(), so a caller gets earlier messages again.
	return fStartupMessages;
}

} // namespace e2e
