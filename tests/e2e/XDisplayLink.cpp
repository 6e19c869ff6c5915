#include "XDisplayLink.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>

namespace e2e {

namespace {

	// A window that vanishes between finding and asking about it is an
	// answer ("gone"), not a reason for the X library to end the test.
	int IgnoreXError(Display*, XErrorEvent*) { return 0; }

	Window WindowFor(const std::string& id) { return Window(std::strtoul(id.c_str(), nullptr, 0)); }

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

} // namespace e2e
