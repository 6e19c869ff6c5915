/*
 * Writes window manager hints and sends startup and activation messages for one window, and reads
 * the desktop's settings. Calls into the X library go through a table of pointers that X() fills
 * on first use; without a full table the constructor leaves the object invalid and the calls
 * return early. The methods keep no state beyond the display and the window. Those that write end
 * with a flush, because the requests would otherwise lie in the library's buffer until something
 * else sends them.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include <server/XWindowHints.h>

namespace {

// The X library the process loaded, reached by name, so that the SDL
// module needs no X library where it runs on Wayland alone.
struct XLibrary {
	// decltype takes the exact type from the library's header without making the program link to
	// the function.
	decltype(&::XInternAtom) InternAtom = nullptr;
	decltype(&::XSetTransientForHint) SetTransientForHint = nullptr;
	decltype(&::XDeleteProperty) DeleteProperty = nullptr;
	decltype(&::XChangeProperty) ChangeProperty = nullptr;
	decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
	decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
	decltype(&::XRaiseWindow) RaiseWindow = nullptr;
	decltype(&::XSetInputFocus) SetInputFocus = nullptr;
	decltype(&::XSendEvent) SendEvent = nullptr;
	decltype(&::XFlush) Flush = nullptr;
	decltype(&::XFree) Free = nullptr;
	decltype(&::XGetSelectionOwner) GetSelectionOwner = nullptr;
	decltype(&::XSync) Sync = nullptr;
	decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;

	// One pointer stands for all: LoadXLibrary returns either a full table or an empty one.
	bool IsLoaded() const { return Free != nullptr; }
};

template <typename Function>
bool
Find(void* library, const char* name, Function* function)
{
	*function = reinterpret_cast<Function>(dlsym(library, name));
	return *function != nullptr;
}

XLibrary
LoadXLibrary()
{
	// The handle is never closed, as the pointers in the table are good only while the library
	// stays loaded.
	void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
	XLibrary found;
	if (library == nullptr || !Find(library, "XInternAtom", &found.InternAtom)
	    || !Find(library, "XSetTransientForHint", &found.SetTransientForHint)
	    || !Find(library, "XDeleteProperty", &found.DeleteProperty)
	    || !Find(library, "XChangeProperty", &found.ChangeProperty)
	    || !Find(library, "XGetWindowProperty", &found.GetWindowProperty)
	    || !Find(library, "XGetWindowAttributes", &found.GetWindowAttributes)
	    || !Find(library, "XRaiseWindow", &found.RaiseWindow)
	    || !Find(library, "XSetInputFocus", &found.SetInputFocus)
	    || !Find(library, "XSendEvent", &found.SendEvent) || !Find(library, "XFlush", &found.Flush)
	    || !Find(library, "XFree", &found.Free)
	    || !Find(library, "XGetSelectionOwner", &found.GetSelectionOwner)
	    || !Find(library, "XSync", &found.Sync)
	    || !Find(library, "XSetErrorHandler", &found.SetErrorHandler))
		return XLibrary();
	return found;
}

// Loaded once and kept.
const XLibrary&
X()
{
	// A static local is set up once, even when several threads come here together. A failed load
	// is kept as well and not tried again.
	static const XLibrary library = LoadXLibrary();
	return library;
}

Display*
DisplayOf(void* display)
{
	return static_cast<Display*>(display);
}

Atom
AtomNamed(Display* display, const char* name)
{
	// False creates the atom when nobody has used the name yet.
	return X().InternAtom(display, name, False);
}

int
IgnoreError(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

XWindowHints::XWindowHints(void* display, unsigned long window)
{
	// The members keep their null defaults unless all is there, so IsValid is the one test the
	// methods need.
	if (display == nullptr || window == 0 || !X().IsLoaded())
		return;
	fDisplay = display;
	fWindow = window;
}

void
XWindowHints::SetTransientFor(const XWindowHints& owner) const
{
	if (!IsValid())
		return;
	if (owner.IsValid())
		X().SetTransientForHint(DisplayOf(fDisplay), fWindow, owner.fWindow);
	else
		X().DeleteProperty(DisplayOf(fDisplay), fWindow, XA_WM_TRANSIENT_FOR);
	X().Flush(DisplayOf(fDisplay));
}

void
XWindowHints::SetIcons(const std::vector<IconImage>& icons) const
{
	if (!IsValid() || icons.empty())
		return;
	// Format 32 properties are arrays of long, whatever its size.
	std::vector<long> data;
	// One property holds all icons in a row, each as width, height and pixels: a 16 by 16 icon
	// adds 2 + 256 = 258 longs.
	for (const IconImage& icon : icons) {
		data.push_back(icon.width);
		data.push_back(icon.height);
		for (uint32 pixel : icon.pixels)
			data.push_back(long(pixel));
	}
	Display* display = DisplayOf(fDisplay);
	X().ChangeProperty(display, fWindow, AtomNamed(display, "_NET_WM_ICON"), XA_CARDINAL, 32,
	    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
	X().Flush(display);
}

void
XWindowHints::SetStartupId(const std::string& startupId) const
{
	if (!IsValid() || startupId.empty())
		return;
	Display* display = DisplayOf(fDisplay);
	X().ChangeProperty(display, fWindow, AtomNamed(display, "_NET_STARTUP_ID"),
	    AtomNamed(display, "UTF8_STRING"), 8, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(startupId.data()), int(startupId.size()));
	// Without a time the property is left unset instead of written as 0, since a user time of 0
	// asks the manager not to focus the window when it maps.
	unsigned long time = TimeOfStartupId(startupId);
	if (time != 0) {
		long userTime = long(time);
		X().ChangeProperty(display, fWindow, AtomNamed(display, "_NET_WM_USER_TIME"), XA_CARDINAL,
		    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&userTime), 1);
	}
	X().Flush(display);
}

bool
XWindowHints::_HasWindowManager() const
{
	Display* display = DisplayOf(fDisplay);
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	int status = X().GetWindowProperty(display, DefaultRootWindow(display),
	    AtomNamed(display, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type, &format,
	    &count, &left, &value);
	// A missing property also reads as Success, but with the type None, so the type and the count
	// decide.
	bool found = status == Success && type == XA_WINDOW && count == 1;
	if (value != nullptr)
		X().Free(value);
	return found;
}

void
XWindowHints::RequestActivation(const std::string& startupId) const
{
	if (!IsValid())
		return;
	Display* display = DisplayOf(fDisplay);
	if (!_HasWindowManager()) {
		// Nobody else stacks or focuses windows here. Focusing a window
		// that is not viewable yet is an error the X library would end
		// the program for.
		X().RaiseWindow(display, fWindow);
		XWindowAttributes attributes;
		if (X().GetWindowAttributes(display, fWindow, &attributes) != 0
		    && attributes.map_state == IsViewable)
			X().SetInputFocus(display, fWindow, RevertToParent, CurrentTime);
		X().Flush(display);
		return;
	}
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = fWindow;
	event.xclient.message_type = AtomNamed(display, "_NET_ACTIVE_WINDOW");
	event.xclient.format = 32;
	// From an application, at the time the user started it.
	event.xclient.data.l[0] = 1;
	// 0 when the id carries no time.
	event.xclient.data.l[1] = long(TimeOfStartupId(startupId));
	// Window managers listen on the root window for messages sent with these two masks; sent to
	// our own window it would not reach them.
	X().SendEvent(display, DefaultRootWindow(display), False,
	    SubstructureNotifyMask | SubstructureRedirectMask, &event);
	X().Flush(display);
}

void
XWindowHints::CompleteStartup(const std::string& startupId) const
{
	if (!IsValid() || startupId.empty())
		return;
	Display* display = DisplayOf(fDisplay);
	std::string message = RemoveMessage(startupId);
	// The terminating NUL belongs to the message.
	message.push_back('\0');
	Atom begin = AtomNamed(display, "_NET_STARTUP_INFO_BEGIN");
	Atom more = AtomNamed(display, "_NET_STARTUP_INFO");
	// A client message carries 20 bytes in format 8, so 45 bytes go out as 20, 20 and 5, the rest
	// of the last staying zero. The first has the BEGIN type to mark the start, and the shared
	// window ties the pieces together.
	for (size_t at = 0; at < message.size(); at += 20) {
		XEvent event;
		memset(&event, 0, sizeof(event));
		event.xclient.type = ClientMessage;
		event.xclient.window = fWindow;
		event.xclient.message_type = at == 0 ? begin : more;
		event.xclient.format = 8;
		memcpy(
		    event.xclient.data.b, message.data() + at, std::min<size_t>(20, message.size() - at));
		X().SendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
	}
	X().Flush(display);
}

std::string
XWindowHints::DesktopSettings() const
{
	if (!IsValid())
		return "";
	Display* display = DisplayOf(fDisplay);
	// Each screen has a manager of its own: on screen 0 the selection is _XSETTINGS_S0.
	std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
	::Window manager = X().GetSelectionOwner(display, AtomNamed(display, selection.c_str()));
	if (manager == None)
		return "";
	Atom name = AtomNamed(display, "_XSETTINGS_SETTINGS");
	// The manager may be gone by the time its property is read, and the
	// X library's own handler would end the program for that.
	X().Sync(display, False);
	// The handler holds for the whole process, so it is swapped for this one read only. The sync
	// before lets errors of earlier requests reach the old handler.
	XErrorHandler previous = X().SetErrorHandler(IgnoreError);
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	// A list of settings is a few kilobytes; a megabyte is plenty.
	int status = X().GetWindowProperty(display, manager, name, 0, kMaxDesktopSettings / 4, False,
	    name, &type, &format, &count, &left, &value);
	// Brings in any error of the read while IgnoreError is still in place; restored earlier, the
	// old handler could get it.
	X().Sync(display, False);
	X().SetErrorHandler(previous);
	std::string bytes;
	// A rest in left means a list longer than the limit, which is dropped whole rather than handed
	// on cut short.
	if (status == Success && type == name && format == 8 && left == 0 && value != nullptr)
		bytes.assign(reinterpret_cast<const char*>(value), count);
	if (value != nullptr)
		X().Free(value);
	return bytes;
}

unsigned long
XWindowHints::TimeOfStartupId(const std::string& startupId)
{
	// The last "_TIME" counts, as the text before it may hold another. "host-1_TIME345" gives 345.
	size_t at = startupId.rfind("_TIME");
	if (at == std::string::npos)
		return 0;
	const char* digits = startupId.c_str() + at + 5;
	// strtoull would also take leading blanks or a sign, so the first character must be a digit.
	if (*digits < '0' || *digits > '9')
		return 0;
	char* end = nullptr;
	// Digits must run to the end of the id: "_TIME12x" gives 0. A number too large for the type
	// comes back as its maximum, and the limit below turns that down too.
	unsigned long long time = strtoull(digits, &end, 10);
	// X times are 32 bits.
	if (*end != '\0' || time > 0xffffffffULL)
		return 0;
	return (unsigned long)time;
}

std::string
XWindowHints::RemoveMessage(const std::string& startupId)
{
	std::string quoted;
	for (char c : startupId) {
		if (c == '"' || c == '\\' || c == ' ')
			quoted.push_back('\\');
		quoted.push_back(c);
	}
	return "remove: ID=\"" + quoted + "\"";
}
