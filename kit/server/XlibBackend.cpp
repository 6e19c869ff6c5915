/*
 * Runs the kit's surfaces as X windows on one connection. Open sets up the connection and the
 * helpers for input, selections and drops; CreateSurface then enters each window in two maps, by
 * surface token for calls and by X window for events. WaitForEvents drains the queue into _Handle,
 * which offers each event to the input method, the selection and the drop target before turning it
 * into a DisplayEvent that _Send passes to the sink. Frames go to fDirect. The remembered buttons,
 * modifiers and last press are shared by all windows, and the stored geometry tells real changes
 * from echoes.
 */
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <server/DisplayScale.h>
#include <server/DisplayServer.h>
#include <server/XDropTarget.h>
#include <server/XInputMethod.h>
#include <server/XKeyTable.h>
#include <server/XSelection.h>
#include <server/XSettings.h>
#include <server/XWindowHints.h>
#include <server/XlibBackend.h>
#include <support/KeyCodes.h>
#include <support/OS.h>

namespace {

constexpr uint32 kPrimaryButton = 0x1;
constexpr uint32 kSecondaryButton = 0x2;
constexpr uint32 kTertiaryButton = 0x4;
// Presses this close in time and place count as one double click.
constexpr unsigned long kDoubleClickTime = 500;
constexpr int32 kDoubleClickRadius = 32;
constexpr long kInputEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
    | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
constexpr long kWindowEvents
    = kInputEvents | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;

uint32
ButtonBit(unsigned int button)
{
	switch (button) {
	case Button1:
		return kPrimaryButton;
	// X counts the middle button as 2 and the right one as 3; the kit's bits have them the other
	// way round.
	case Button2:
		return kTertiaryButton;
	case Button3:
		return kSecondaryButton;
	default:
		return 0;
	}
}

// A program talking to windows of others meets windows that are gone
// (the requestor of a selection, the source of a drop, a settings manager
// that quit); the X library's own handler would end the program for each.
// Nothing of ours is lost by going on.
int
ForgiveErrors(Display*, XErrorEvent*)
{
	return 0;
}

bool
IsTypedText(const std::string& text)
{
	if (text.empty())
		return false;
	for (char c : text) {
		// The cast matters: where char is signed, the upper bytes of UTF-8 would be negative and
		// count as control characters.
		if (uint8(c) < 0x20 || c == 0x7f)
			return false;
	}
	return true;
}

} // namespace

XlibBackend::XlibBackend() = default;

XlibBackend::~XlibBackend() { Close(); }

bool
XlibBackend::_HasBufferVisual() const
{
	int screen = DefaultScreen(fDisplay);
	const Visual* visual = DefaultVisual(fDisplay, screen);
	int depth = DefaultDepth(fDisplay, screen);
	// Just one pixel layout is taken: blue in the lowest byte, then green, then red. Open turns
	// down any other server, one with 16-bit colour for example.
	return ImageByteOrder(fDisplay) == LSBFirst && (depth == 24 || depth == 32)
	    && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
	    && visual->blue_mask == 0xff;
}

status_t
XlibBackend::Open(DisplayEventSink* sink)
{
	// Window threads put frames on the connection the server's thread
	// waits on; the library must lock it, and it learns so first.
	XInitThreads();
	const char* name = getenv("DISPLAY");
	std::string where = std::string("DISPLAY=") + (name != nullptr ? name : "");
	fDisplay = XOpenDisplay(nullptr);
	if (fDisplay == nullptr) {
		fError = "no X server answers at " + where;
		return B_NO_DISPLAY;
	}
	if (!_HasBufferVisual()) {
		fError = "the X server at " + where + " shows no 24-bit RGB";
		XCloseDisplay(fDisplay);
		fDisplay = nullptr;
		return B_NO_DISPLAY;
	}
	// This handler holds for the whole process. XWindowHints::DesktopSettings replaces it for one
	// read and puts it back.
	XSetErrorHandler(ForgiveErrors);
	// Held keys repeat as presses alone, without a release between.
	XkbSetDetectableAutoRepeat(fDisplay, True, nullptr);
	fRoot = DefaultRootWindow(fDisplay);
	fScreen = _PrimaryMonitor();
	fScale = DisplayScaleFromEnvironment();
	// The environment wins over the server's resources; when neither names a scale, it is 1.
	if (fScale == 0) {
		const char* resources = XResourceManagerString(fDisplay);
		fScale = resources != nullptr ? DisplayScaleForResources(resources) : 0;
	}
	fScale = std::max(fScale, int32(1));
	// Non-blocking, so that neither Wake nor the read in WaitForEvents can get stuck on it.
	fWakeFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
	fInput = std::make_unique<XInputMethod>(fDisplay);
	fSelection = std::make_unique<XSelection>(fDisplay);
	fDrop = std::make_unique<XDropTarget>(
	    fDisplay, [this](unsigned long window, std::vector<std::string> paths) {
		    DisplayEvent out;
		    out.type = DisplayEventType::FilesDropped;
		    // A drop we cannot place on a surface still reaches the program.
		    _FindWindow(window, &out.surface);
		    out.paths = std::move(paths);
		    out.when = system_time();
		    // Goes to the sink directly, because _Send drops events whose surface is 0.
		    if (fSink != nullptr)
			    fSink->HandleEvent(out);
	    });
	fSink = sink;
	return B_OK;
}

void
XlibBackend::Close()
{
	// The destructor calls this again after an explicit Close, and then finds nothing to do.
	if (fDisplay == nullptr)
		return;
	// All that uses the connection goes before XCloseDisplay: the presenter's surfaces, each input
	// context ahead of its window, then the helpers.
	fDirect.RemoveAll();
	for (auto& [surface, window] : fWindows) {
		fInput->DestroyContext(window.context);
		XDestroyWindow(fDisplay, window.window);
	}
	fWindows.clear();
	fSurfaceForWindow.clear();
	fDrop.reset();
	fSelection.reset();
	fInput.reset();
	XCloseDisplay(fDisplay);
	fDisplay = nullptr;
	fSink = nullptr;
}

BRect
XlibBackend::_PrimaryMonitor() const
{
	int screen = DefaultScreen(fDisplay);
	// A BRect includes its right and bottom edges, so a width of 1920 runs from 0 to 1919.
	BRect whole(0, 0, float(DisplayWidth(fDisplay, screen) - 1),
	    float(DisplayHeight(fDisplay, screen) - 1));
	// Windows are placed on one monitor, the primary one, not across all.
	int eventBase = 0;
	int errorBase = 0;
	int major = 0;
	int minor = 0;
	// Monitors came with RandR 1.5: version 1.4 makes 104 and falls back to the whole screen.
	if (!XRRQueryExtension(fDisplay, &eventBase, &errorBase)
	    || !XRRQueryVersion(fDisplay, &major, &minor) || major * 100 + minor < 105)
		return whole;
	int count = 0;
	XRRMonitorInfo* monitors = XRRGetMonitors(fDisplay, fRoot, True, &count);
	if (monitors == nullptr)
		return whole;
	BRect primary = whole;
	for (int i = 0; i < count; i++) {
		if (monitors[i].width <= 0 || monitors[i].height <= 0)
			continue;
		BRect frame(float(monitors[i].x), float(monitors[i].y),
		    float(monitors[i].x + monitors[i].width - 1),
		    float(monitors[i].y + monitors[i].height - 1));
		// The first monitor stands in until one marked as primary turns up.
		if (i == 0 || monitors[i].primary)
			primary = frame;
		if (monitors[i].primary)
			break;
	}
	XRRFreeMonitors(monitors);
	// Cut to the screen, so that a monitor lying outside it cannot become the place for windows.
	primary = primary & whole;
	return primary.IsValid() ? primary : whole;
}

unsigned long
XlibBackend::_Atom(const char* name) const
{
	return XInternAtom(fDisplay, name, False);
}

XlibBackend::Window*
XlibBackend::_Find(int32 surface)
{
	auto found = fWindows.find(surface);
	return found != fWindows.end() ? &found->second : nullptr;
}

XlibBackend::Window*
XlibBackend::_FindWindow(unsigned long window, int32* surface)
{
	auto found = fSurfaceForWindow.find(window);
	*surface = found != fSurfaceForWindow.end() ? found->second : 0;
	// 0 means no surface here, so a token must not be 0.
	return *surface != 0 ? _Find(*surface) : nullptr;
}

status_t
XlibBackend::CreateSurface(const SurfaceLayout& layout)
{
	bool popup = layout.look == SurfaceLook::Popup;
	Window window;
	window.layout = layout;
	window.x = int32(layout.frame.left);
	window.y = int32(layout.frame.top);
	// The edges are inclusive: a frame from 0 to 99 has an IntegerWidth of 99 and makes a window
	// 100 wide.
	window.width = layout.frame.IntegerWidth() + 1;
	window.height = layout.frame.IntegerHeight() + 1;
	XSetWindowAttributes attributes;
	std::memset(&attributes, 0, sizeof(attributes));
	// Exposed parts are put again from the last buffer; the server fills
	// nothing in between.
	attributes.background_pixmap = None;
	// On a resize the server keeps the old content at the top left instead of discarding it.
	attributes.bit_gravity = NorthWestGravity;
	// The window manager leaves such a window alone: a popup gets no frame and appears exactly
	// where it is put.
	attributes.override_redirect = popup ? True : False;
	attributes.save_under = popup ? True : False;
	attributes.event_mask = kWindowEvents;
	window.window = XCreateWindow(fDisplay, fRoot, window.x, window.y, unsigned(window.width),
	    unsigned(window.height), 0, CopyFromParent, InputOutput, CopyFromParent,
	    CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
	if (window.window == 0)
		return B_ERROR;
	// A window the presenter refuses is given back at once, so that no surface exists without one.
	if (!fDirect.Add(layout.token, fDisplay, window.window)) {
		XDestroyWindow(fDisplay, window.window);
		return B_ERROR;
	}
	long methodEvents = 0;
	window.context = fInput->CreateContext(window.window, &methodEvents);
	// XSelectInput replaces the mask, so our own events are named again beside those the input
	// method needs.
	if (methodEvents != 0)
		XSelectInput(fDisplay, window.window, kWindowEvents | methodEvents);
	// Both maps must name the same windows; DestroySurface takes the entry out of both.
	fSurfaceForWindow[window.window] = layout.token;
	fWindows[layout.token] = window;
	_SetLooks(window);
	// Read as each window comes, so a change made since applies to it;
	// menus come and go too often for the round trips.
	if (!popup) {
		XWindowHints hints(fDisplay, window.window);
		// Without a settings manager the bytes are empty, and Blinking yields its defaults.
		fBlinking = XSettings::Parse(hints.DesktopSettings()).Blinking();
	}
	XFlush(fDisplay);
	return B_OK;
}

void
XlibBackend::_SetLooks(const Window& window)
{
	::Window id = window.window;
	XClassHint classHint;
	// The structure wants plain char pointers, but XSetClassHint only reads the names.
	classHint.res_name = const_cast<char*>(kDisplayAppName);
	classHint.res_class = const_cast<char*>(kDisplayAppName);
	XSetClassHint(fDisplay, id, &classHint);
	// Format 32 data is read as longs, so the pid is widened; passing the address of an int would
	// read past it.
	long pid = long(getpid());
	XChangeProperty(fDisplay, id, _Atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(&pid), 1);
	// Zeroed and filled up to one byte less, since gethostname need not terminate a name it cuts.
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) == 0) {
		XChangeProperty(fDisplay, id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
		    reinterpret_cast<const unsigned char*>(host), int(strlen(host)));
	}
	_SetTitle(window);
	const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
	if (window.layout.look == SurfaceLook::Popup)
		type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
	else if (window.layout.look == SurfaceLook::Floating)
		type = "_NET_WM_WINDOW_TYPE_UTILITY";
	Atom typeAtom = _Atom(type);
	XChangeProperty(fDisplay, id, _Atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(&typeAtom), 1);
	// The rest speaks to the window manager, which popups bypass, or takes drops, which popups do
	// not.
	if (window.layout.look == SurfaceLook::Popup)
		return;
	// Announces that we answer close requests and pings ourselves; _HandleClientMessage does so.
	// Without WM_DELETE_WINDOW a manager may simply cut the connection to close a window.
	Atom protocols[] = { _Atom("WM_DELETE_WINDOW"), _Atom("_NET_WM_PING") };
	XSetWMProtocols(fDisplay, id, protocols, 2);
	XWMHints* hints = XAllocWMHints();
	if (hints != nullptr) {
		hints->flags = InputHint | StateHint;
		hints->input = True;
		hints->initial_state = NormalState;
		XSetWMHints(fDisplay, id, hints);
		XFree(hints);
	}
	_SetSizeHints(window);
	// An owner that is unknown or already destroyed leaves the window without one.
	Window* owner = window.layout.owner != 0 ? _Find(window.layout.owner) : nullptr;
	if (owner != nullptr)
		XSetTransientForHint(fDisplay, id, owner->window);
	XWindowHints(fDisplay, id).SetIcons(fIcons);
	fDrop->AddWindow(id);
}

void
XlibBackend::_SetSizeHints(const Window& window)
{
	XSizeHints* hints = XAllocSizeHints();
	if (hints == nullptr)
		return;
	// Where the kit puts a window is where its content goes, the frame
	// around it.
	hints->flags = USPosition | PPosition | PSize | PWinGravity;
	hints->x = window.x;
	hints->y = window.y;
	hints->width = window.width;
	hints->height = window.height;
	hints->win_gravity = StaticGravity;
	if (!window.layout.resizable) {
		// Equal smallest and largest sizes are how X says that a window has a fixed size.
		hints->flags |= PMinSize | PMaxSize;
		hints->min_width = hints->max_width = window.width;
		hints->min_height = hints->max_height = window.height;
	}
	XSetWMNormalHints(fDisplay, window.window, hints);
	XFree(hints);
}

void
XlibBackend::_SetTitle(const Window& window)
{
	const std::string& title = window.layout.title;
	auto bytes = reinterpret_cast<const unsigned char*>(title.data());
	Atom utf8 = _Atom("UTF8_STRING");
	// ASCII is the same in Latin-1, so STRING is correct for it and older managers can read it.
	// Other titles are typed as UTF-8.
	bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return uint8(c) < 0x80; });
	XChangeProperty(fDisplay, window.window, XA_WM_NAME, ascii ? XA_STRING : utf8, 8,
	    PropModeReplace, bytes, int(title.size()));
	XChangeProperty(fDisplay, window.window, _Atom("_NET_WM_NAME"), utf8, 8, PropModeReplace, bytes,
	    int(title.size()));
	XChangeProperty(fDisplay, window.window, _Atom("_NET_WM_ICON_NAME"), utf8, 8, PropModeReplace,
	    bytes, int(title.size()));
}

void
XlibBackend::DestroySurface(int32 surface)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	// The presenter lets go first, while the window it draws to still exists.
	fDirect.Remove(surface);
	fInput->DestroyContext(window->context);
	// The X window is read through the pointer here and below, before erasing the entry of
	// fWindows makes the pointer invalid.
	fSurfaceForWindow.erase(window->window);
	XDestroyWindow(fDisplay, window->window);
	fWindows.erase(surface);
	XFlush(fDisplay);
}

std::string
XlibBackend::_TakeStartupId(const Window& window)
{
	// A launch activates one window. Menus and windows that avoid the focus leave the id for the
	// next that takes it.
	bool takesFocus = window.layout.look != SurfaceLook::Popup && !window.layout.avoidFocus;
	if (!takesFocus || fActivation.IsEmpty())
		return std::string();
	std::string startupId = fActivation.startupId;
	// Cleared as it is handed out, so later windows get an empty id, for which the hints do
	// nothing.
	fActivation = LaunchActivation();
	return startupId;
}

void
XlibBackend::SetSurfaceVisible(int32 surface, bool visible)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	if (!visible) {
		// Withdrawing also sends the window manager a notice, so it lets go of a window that is
		// minimized and thus unmapped already. Popups have no manager to tell.
		if (window->layout.look == SurfaceLook::Popup)
			XUnmapWindow(fDisplay, window->window);
		else
			XWithdrawWindow(fDisplay, window->window, DefaultScreen(fDisplay));
		XFlush(fDisplay);
		return;
	}
	std::string startupId = _TakeStartupId(*window);
	XWindowHints hints(fDisplay, window->window);
	// Read by the window manager when the window maps.
	hints.SetStartupId(startupId);
	XMapRaised(fDisplay, window->window);
	hints.CompleteStartup(startupId);
	XFlush(fDisplay);
}

void
XlibBackend::SetSurfaceFrame(int32 surface, BRect frame)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	int32 width = frame.IntegerWidth() + 1;
	int32 height = frame.IntegerHeight() + 1;
	int32 x = int32(frame.left);
	int32 y = int32(frame.top);
	// These fields also follow _HandleConfigure, so setting a frame that was just reported sends
	// nothing to the server.
	if (width == window->width && height == window->height && x == window->x && y == window->y)
		return;
	// Stored before the request: when the server grants this frame, the ConfigureNotify that
	// follows finds no difference and reports neither Resized nor Moved.
	window->width = width;
	window->height = height;
	window->x = x;
	window->y = y;
	// A window the user may not resize keeps its size hints right.
	if (window->layout.look != SurfaceLook::Popup)
		_SetSizeHints(*window);
	XMoveResizeWindow(fDisplay, window->window, x, y, unsigned(width), unsigned(height));
	XFlush(fDisplay);
}

void
XlibBackend::SetSurfaceTitle(int32 surface, const std::string& title)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	window->layout.title = title;
	_SetTitle(*window);
	XFlush(fDisplay);
}

bool
XlibBackend::_IsIconic(const Window& window) const
{
	Atom wmState = _Atom("WM_STATE");
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	// The window manager keeps WM_STATE. Where it is missing, as before a window is first mapped,
	// the window counts as not minimized.
	bool iconic = XGetWindowProperty(fDisplay, window.window, wmState, 0, 2, False, wmState, &type,
	                  &format, &count, &left, &value)
	        == Success
	    && value != nullptr && count >= 1 && format == 32
	    && reinterpret_cast<const long*>(value)[0] == IconicState;
	if (value != nullptr)
		XFree(value);
	return iconic;
}

void
XlibBackend::ActivateSurface(int32 surface)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	std::string startupId = _TakeStartupId(*window);
	XWindowHints hints(fDisplay, window->window);
	// On the window before the request below, so that the manager finds the launch's id when it
	// decides on the focus.
	hints.SetStartupId(startupId);
	// A minimized window is unmapped; mapping it again restores it.
	if (_IsIconic(*window))
		XMapWindow(fDisplay, window->window);
	XRaiseWindow(fDisplay, window->window);
	hints.RequestActivation(startupId);
	hints.CompleteStartup(startupId);
	XFlush(fDisplay);
}

void
XlibBackend::Present(const PresentRequest& request)
{
	// Every surface is the presenter's: it was refused at its creation
	// otherwise.
	fDirect.Present(request);
}

bool
XlibBackend::PresentDirect(const PresentRequest& request)
{
	// Takes the same way as Present, but tells the caller whether the presenter took the frame.
	return fDirect.Present(request);
}

status_t
XlibBackend::SetClipboardText(const std::string& text)
{
	return fSelection->SetText(XSelectionName::kClipboard, text);
}

status_t
XlibBackend::GetClipboardText(std::string* text)
{
	return fSelection->GetText(XSelectionName::kClipboard, text);
}

status_t
XlibBackend::SetPrimarySelectionText(const std::string& text)
{
	return fSelection->SetText(XSelectionName::kPrimary, text);
}

status_t
XlibBackend::GetPrimarySelectionText(std::string* text)
{
	return fSelection->GetText(XSelectionName::kPrimary, text);
}

void
XlibBackend::SetSelectionTimeout(bigtime_t timeout)
{
	// There is no selection before Open or after Close, and the timeout is then not remembered.
	if (fSelection != nullptr)
		fSelection->SetTimeout(timeout);
}

void
XlibBackend::SetIcons(const std::vector<IconImage>& icons)
{
	// Kept for windows still to come, which get them in _SetLooks.
	fIcons = icons;
	for (auto& [surface, window] : fWindows) {
		if (window.layout.look != SurfaceLook::Popup)
			XWindowHints(fDisplay, window.window).SetIcons(fIcons);
	}
}

void
XlibBackend::SetActivation(const LaunchActivation& activation)
{
	// Waits here until a window takes it in _TakeStartupId or CompleteStartup ends it, whichever
	// comes first.
	fActivation = activation;
}

void
XlibBackend::CompleteStartup()
{
	// Cleared before sending, so that a window shown later does not use the id a second time.
	std::string startupId = fActivation.startupId;
	fActivation = LaunchActivation();
	// Any of our windows can carry the message.
	if (!startupId.empty() && !fWindows.empty())
		XWindowHints(fDisplay, fWindows.begin()->second.window).CompleteStartup(startupId);
}

BRect
XlibBackend::WorkArea() const
{
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	BRect area = fScreen;
	// The property lists x, y, width and height for each desktop; the four values read are the
	// first desktop's.
	if (XGetWindowProperty(fDisplay, fRoot, _Atom("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type,
	        &format, &count, &left, &value)
	        == Success
	    && type == XA_CARDINAL && format == 32 && count == 4 && value != nullptr) {
		const long* box = reinterpret_cast<const long*>(value);
		if (box[2] > 0 && box[3] > 0)
			area = BRect(float(box[0]), float(box[1]), float(box[0] + box[2] - 1),
			    float(box[1] + box[3] - 1));
	}
	if (value != nullptr)
		XFree(value);
	// The area can span several monitors: 0 to 3839 cut with a monitor from 0 to 1919 leaves 0 to
	// 1919. If nothing is left, the whole monitor is used.
	area = area & fScreen;
	return area.IsValid() ? area : fScreen;
}

void
XlibBackend::Wake()
{
	// The descriptor holds a sum, so several wakes before the next read count as one. The result
	// is dropped: the write would block only with the counter full, and then the descriptor is
	// readable anyway.
	uint64_t one = 1;
	ssize_t written = write(fWakeFd.Get(), &one, sizeof(one));
	static_cast<void>(written);
}

void
XlibBackend::WaitForEvents()
{
	// What the library has read already (while a present waited for the
	// server, say) comes first; the descriptor says nothing of that.
	if (_HandleQueued())
		return;
	// Sleeps without a limit; only the server or Wake ends it.
	pollfd waits[2] = { { ConnectionNumber(fDisplay), POLLIN, 0 }, { fWakeFd.Get(), POLLIN, 0 } };
	if (poll(waits, 2, -1) < 0)
		return;
	if (waits[1].revents & POLLIN) {
		uint64_t count;
		// Reading sets the counter back to 0. Left unread, it would make each later poll return at
		// once.
		ssize_t read = ::read(fWakeFd.Get(), &count, sizeof(count));
		static_cast<void>(read);
	}
	// Returns even when no event was there, so that a wake alone brings the caller back.
	_HandleQueued();
}

bool
XlibBackend::_HandleQueued()
{
	bool handled = false;
	// The call that finds the queue empty also sends what the handlers have written, so no request
	// stays in the buffer while poll sleeps.
	while (XEventsQueued(fDisplay, QueuedAfterFlush) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		_Handle(event);
		handled = true;
	}
	return handled;
}

void
XlibBackend::_Send(DisplayEvent& event)
{
	if (event.surface == 0 || fSink == nullptr)
		return;
	event.when = system_time();
	fSink->HandleEvent(event);
}

void
XlibBackend::_Handle(XEvent& event)
{
	// The input method sees everything first and keeps what composes.
	if (XFilterEvent(&event, None))
		return;
	// Asked before the lookup below, because the selection's window is in neither map and its
	// events would be dropped there.
	if (fSelection->Handle(event) || fDrop->Handle(event))
		return;
	// Belongs to no window, so it too has to come before the lookup. Without the refresh the
	// library would go on translating keys by the old layout.
	if (event.type == MappingNotify) {
		XRefreshKeyboardMapping(&event.xmapping);
		return;
	}
	int32 surface = 0;
	Window* window = _FindWindow(event.xany.window, &surface);
	// Events can still be queued for a window that DestroySurface has removed.
	if (window == nullptr)
		return;
	switch (event.type) {
	case ButtonPress:
	case ButtonRelease:
		_HandleButton(event, surface);
		return;
	case MotionNotify:
		_HandleMotion(event, surface);
		return;
	case LeaveNotify: {
		// A held button keeps the pointer's events coming to this window, so a drag beyond its
		// edge is no exit. Nor is a crossing caused by a grab, or one into a child window.
		if (fButtons != 0 || event.xcrossing.mode != NotifyNormal
		    || event.xcrossing.detail == NotifyInferior)
			return;
		DisplayEvent out;
		out.type = DisplayEventType::MouseExited;
		out.surface = surface;
		out.where = BPoint(float(event.xcrossing.x), float(event.xcrossing.y));
		_Send(out);
		return;
	}
	case KeyPress:
	case KeyRelease:
		_HandleKey(event, surface, *window);
		return;
	case FocusIn:
	case FocusOut:
		_HandleFocus(event, surface, *window);
		return;
	case ConfigureNotify:
		_HandleConfigure(event, surface, *window);
		return;
	case Expose:
		// The buffer is put whole once the last of a series came.
		if (event.xexpose.count == 0)
			fDirect.Repaint(surface);
		return;
	case ClientMessage:
		_HandleClientMessage(event, surface, *window);
		return;
	default:
		return;
	}
}

void
XlibBackend::_HandleButton(const XEvent& event, int32 surface)
{
	const XButtonEvent& button = event.xbutton;
	bool down = event.type == ButtonPress;
	DisplayEvent out;
	out.surface = surface;
	if (button.button >= 4 && button.button <= 7) {
		// Each step of a wheel is a press and a release; the press counts.
		if (!down)
			return;
		out.type = DisplayEventType::Wheel;
		// The platform counts down and right as positive.
		out.deltaY = button.button == 4 ? -1 : button.button == 5 ? 1 : 0;
		out.deltaX = button.button == 6 ? -1 : button.button == 7 ? 1 : 0;
		_Send(out);
		return;
	}
	uint32 bit = ButtonBit(button.button);
	// Buttons without a bit, such as the side buttons from 8 on, are dropped.
	if (bit == 0)
		return;
	// Tracked here, because the state in an X event is the one before it and lacks the button just
	// pressed.
	fButtons = down ? fButtons | bit : fButtons & ~bit;
	out.where = BPoint(float(button.x), float(button.y));
	out.buttons = fButtons;
	out.modifiers = fModifiers.Modifiers(button.state);
	if (down) {
		// Each press is measured against the one before, not the first: presses at 1000, 1400 and
		// 1800 ms in one place count 1, 2 and 3. Another button, or more than 500 ms, starts again
		// at 1.
		bool again = fLastPress.button == button.button
		    && button.time - fLastPress.time <= kDoubleClickTime
		    && std::abs(button.x - fLastPress.x) <= kDoubleClickRadius
		    && std::abs(button.y - fLastPress.y) <= kDoubleClickRadius;
		fLastPress = Press { button.button, button.time, button.x, button.y,
			again ? fLastPress.clicks + 1 : 1 };
		out.type = DisplayEventType::MouseDown;
		out.clicks = fLastPress.clicks;
	} else {
		// Letting go of one of two held buttons is a move with fewer buttons; MouseUp comes with
		// the last one.
		out.type = fButtons == 0 ? DisplayEventType::MouseUp : DisplayEventType::MouseMoved;
		out.clicks = fLastPress.clicks;
	}
	_Send(out);
}

void
XlibBackend::_HandleMotion(const XEvent& event, int32 surface)
{
	// Only the newest of the moves queued in a row counts.
	XEvent latest = event;
	// QueuedAlready reads nothing new, so a steady stream of moves cannot hold the loop here.
	while (XEventsQueued(fDisplay, QueuedAlready) > 0) {
		XEvent next;
		XPeekEvent(fDisplay, &next);
		// Stops at the first event of another kind or window, so a press between two moves keeps
		// its place.
		if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window)
			break;
		XNextEvent(fDisplay, &latest);
	}
	DisplayEvent out;
	out.type = DisplayEventType::MouseMoved;
	out.surface = surface;
	out.where = BPoint(float(latest.xmotion.x), float(latest.xmotion.y));
	out.buttons = fButtons;
	out.modifiers = fModifiers.Modifiers(latest.xmotion.state);
	_Send(out);
}

void
XlibBackend::_HandleModifierKey(const XEvent& event, unsigned long keysym, int32 surface)
{
	bool down = event.type == KeyPress;
	// Done first, so that HeldModifiers is asked with this key already counted; the event's own
	// state is from before the key changed.
	fModifiers.Track(keysym, down);
	// A new modifier starts a new combination, and the character of the last one no longer counts.
	if (down)
		fAltKey = '\0';
	DisplayEvent changed;
	changed.type = DisplayEventType::ModifiersChanged;
	changed.surface = surface;
	changed.modifiers = fModifiers.HeldModifiers(event.xkey.state);
	_Send(changed);
}

void
XlibBackend::_HandleKey(XEvent& event, int32 surface, Window& window)
{
	XKeyEvent& key = event.xkey;
	bool down = event.type == KeyPress;
	// The symbol of the key's first level: the plain lower-case character.
	unsigned long plain = XLookupKeysym(&key, 0);
	if (XModifierState::IsModifier(plain)) {
		_HandleModifierKey(event, plain, surface);
		return;
	}
	unsigned long symbol = NoSymbol;
	std::string text;
	// Looking up text through an input method is defined for presses only. A release needs just
	// its symbol.
	if (down) {
		text = fInput->Lookup(window.context, &event, &symbol);
	} else {
		KeySym released = NoSymbol;
		XLookupString(&key, nullptr, 0, &released, nullptr);
		symbol = released;
	}
	if (symbol == NoSymbol)
		symbol = plain;
	uint32 modifiers = fModifiers.Modifiers(key.state);
	bool command = (modifiers & B_CONTROL_KEY) != 0;
	// Alt with a key reaches the menus; AltGr types.
	bool menuAlt = (modifiers & B_OPTION_KEY) != 0 && !fModifiers.HoldsLevel3() && !command;
	// Remembers the plain character of an Alt combination, to tell below whether the layout made
	// another one of it.
	if (down)
		fAltKey = menuAlt && plain > ' ' && plain < 127 ? char(plain) : '\0';
	uint8 byte = XKeyTable::KeyByte(symbol);
	DisplayEvent out;
	out.surface = surface;
	out.modifiers = modifiers;
	out.key
	    = byte == B_FUNCTION_KEY ? XKeyTable::FunctionKey(symbol) : XKeyTable::RawKey(key.keycode);
	out.type = down ? DisplayEventType::KeyDown : DisplayEventType::KeyUp;
	// A symbol with a byte of its own is done with one event, whatever text the lookup gave.
	if (byte != 0) {
		out.bytes = std::string(1, char(byte));
		_Send(out);
		return;
	}
	// Control with C sends "c" here and stops at the test below. A plain press of A skips this and
	// goes out as typed text; its release has no text and is sent here.
	if (plain > 0 && plain < 128 && (command || menuAlt || !down)) {
		// With the command key or Alt a key comes as its plain character.
		out.bytes = std::string(1, char(plain));
		_Send(out);
	}
	// Command-key combinations type nothing; Alt with a key types only
	// what the layout made another character of, and typing it holds no
	// Alt.
	if (!down || command || !IsTypedText(text))
		return;
	// Alt with F has already gone out as "f"; its text "f", or "F" with Shift, is the same key
	// again and is dropped. Another character goes on and is typed.
	if (menuAlt && text.size() == 1 && std::tolower(uint8(text[0])) == fAltKey)
		return;
	DisplayEvent typed;
	typed.type = DisplayEventType::KeyDown;
	typed.surface = surface;
	typed.bytes = text;
	typed.modifiers = modifiers & ~uint32(B_OPTION_KEY | B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY);
	_Send(typed);
}

void
XlibBackend::_RefreshHeldModifiers()
{
	// Keys pressed or released while another program had the focus sent us no events, so the state
	// is built anew from the keyboard itself.
	fModifiers.Clear();
	char keys[32] = {};
	XQueryKeymap(fDisplay, keys);
	constexpr unsigned long kTracked[] = { XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R,
		XK_Alt_L, XK_Alt_R, XK_ISO_Level3_Shift, XK_Super_L, XK_Super_R };
	for (unsigned long keysym : kTracked) {
		KeyCode code = XKeysymToKeycode(fDisplay, keysym);
		// The map has one bit for each keycode: 50 is bit 2 of byte 6. A code of 0 means that no
		// key carries the symbol.
		if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
			fModifiers.Track(keysym, true);
	}
}

void
XlibBackend::_HandleFocus(const XEvent& event, int32 surface, Window& window)
{
	const XFocusChangeEvent& focus = event.xfocus;
	// A grab for a global shortcut, or the focus moving inside us.
	if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab || focus.detail == NotifyInferior
	    || focus.detail == NotifyPointer)
		return;
	bool active = event.type == FocusIn;
	fInput->SetFocus(window.context, active);
	if (active)
		_RefreshHeldModifiers();
	else
		fModifiers.Clear();
	DisplayEvent out;
	out.type = DisplayEventType::Activated;
	out.surface = surface;
	out.active = active;
	_Send(out);
}

void
XlibBackend::_HandleConfigure(const XEvent& event, int32 surface, Window& window)
{
	const XConfigureEvent& configure = event.xconfigure;
	// Compared with the stored size, so a mere move, or the echo of our own request, reports no
	// resize.
	if (configure.width != window.width || configure.height != window.height) {
		window.width = configure.width;
		window.height = configure.height;
		DisplayEvent resized;
		resized.type = DisplayEventType::Resized;
		resized.surface = surface;
		// Back to the kit's inclusive measure: a window 100 wide is reported as 99.
		resized.width = float(window.width - 1);
		resized.height = float(window.height - 1);
		_Send(resized);
	}
	int x = configure.x;
	int y = configure.y;
	// A real event is relative to the window manager's frame; the
	// manager's own (sent) ones give the place on the screen.
	if (!configure.send_event) {
		::Window child = None;
		// Asks the server where the content's top left corner lies on the root window, which costs
		// a round trip.
		XTranslateCoordinates(fDisplay, window.window, fRoot, 0, 0, &x, &y, &child);
	}
	if (x == window.x && y == window.y)
		return;
	window.x = x;
	window.y = y;
	DisplayEvent moved;
	moved.type = DisplayEventType::Moved;
	moved.surface = surface;
	moved.where = BPoint(float(x), float(y));
	_Send(moved);
}

void
XlibBackend::_HandleClientMessage(const XEvent& event, int32 surface, Window& window)
{
	const XClientMessageEvent& message = event.xclient;
	if (message.message_type != _Atom("WM_PROTOCOLS") || message.format != 32)
		return;
	unsigned long protocol = static_cast<unsigned long>(message.data.l[0]);
	if (protocol == _Atom("_NET_WM_PING")) {
		// Still alive: the window manager does not offer to end us.
		XEvent reply = event;
		// The manager expects its own message back on the root window, changed only in the window
		// field.
		reply.xclient.window = fRoot;
		XSendEvent(
		    fDisplay, fRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
		XFlush(fDisplay);
		return;
	}
	// Only asks: the window stays until the program destroys its surface. One that is not closable
	// ignores the request.
	if (protocol != _Atom("WM_DELETE_WINDOW") || !window.layout.closable)
		return;
	DisplayEvent out;
	out.type = DisplayEventType::CloseRequested;
	out.surface = surface;
	_Send(out);
}
