#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

#include <server/DisplayScale.h>
#include <server/DisplayServer.h>
#include <server/SdlBackend.h>
#include <server/XSettings.h>
#include <server/XWindowHints.h>
#include <support/KeyCodes.h>
#include <support/OS.h>

namespace {

constexpr uint32 kPrimaryButton = 0x1;
constexpr uint32 kSecondaryButton = 0x2;
constexpr uint32 kTertiaryButton = 0x4;

uint32
ButtonBit(uint8 sdlButton)
{
	switch (sdlButton) {
	case SDL_BUTTON_LEFT:
		return kPrimaryButton;
	case SDL_BUTTON_RIGHT:
		return kSecondaryButton;
	case SDL_BUTTON_MIDDLE:
		return kTertiaryButton;
	default:
		return 0;
	}
}

uint32
Modifiers(uint16 mod)
{
	uint32 modifiers = 0;
	if (mod & KMOD_LSHIFT)
		modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if (mod & KMOD_RSHIFT)
		modifiers |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	// Ctrl is the command key, as on every Linux desktop.
	if (mod & KMOD_LCTRL)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
	if (mod & KMOD_RCTRL)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY;
	if (mod & KMOD_LALT)
		modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	if (mod & KMOD_RALT)
		modifiers |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
	if (mod & KMOD_CAPS)
		modifiers |= B_CAPS_LOCK;
	if (mod & KMOD_NUM)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}

// The byte of a key that types no text, or 0 for a key that does.
uint8
KeyByte(SDL_Keycode key)
{
	switch (key) {
	case SDLK_BACKSPACE:
		return B_BACKSPACE;
	case SDLK_RETURN:
	case SDLK_KP_ENTER:
		return B_ENTER;
	case SDLK_TAB:
		return B_TAB;
	case SDLK_ESCAPE:
		return B_ESCAPE;
	case SDLK_LEFT:
		return B_LEFT_ARROW;
	case SDLK_RIGHT:
		return B_RIGHT_ARROW;
	case SDLK_UP:
		return B_UP_ARROW;
	case SDLK_DOWN:
		return B_DOWN_ARROW;
	case SDLK_INSERT:
		return B_INSERT;
	case SDLK_DELETE:
		return B_DELETE;
	case SDLK_HOME:
		return B_HOME;
	case SDLK_END:
		return B_END;
	case SDLK_PAGEUP:
		return B_PAGE_UP;
	case SDLK_PAGEDOWN:
		return B_PAGE_DOWN;
	default:
		break;
	}
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return B_FUNCTION_KEY;
	return 0;
}

// Copies text SDL handed over and frees it; null means SDL failed.
status_t
TakeText(char* sdlText, std::string* text)
{
	if (sdlText == nullptr)
		return B_ERROR;
	*text = sdlText;
	SDL_free(sdlText);
	return B_OK;
}

int32
FunctionKey(SDL_Keycode key)
{
	return key >= SDLK_F1 && key <= SDLK_F12 ? B_F1_KEY + int32(key - SDLK_F1) : 0;
}

struct ScreenDriver {
	const char* driver;
	const char* variable;
	const char* what;
};

// The drivers that put windows on a screen someone sees. Without one SDL
// falls back to drivers that show nothing (off-screen, dummy, the console),
// which would leave a program running that nobody can reach.
constexpr ScreenDriver kScreenDrivers[] = {
	{ "x11", "DISPLAY", "no X server answers at" },
	{ "wayland", "WAYLAND_DISPLAY", "no Wayland compositor answers at" },
};

bool
IsSet(const char* variable)
{
	const char* value = getenv(variable);
	return value != nullptr && value[0] != '\0';
}

typedef int (*XErrorHandlerFunction)(Display*, XErrorEvent*);

// The handler that was in place before ours: the X library's own.
XErrorHandlerFunction gNextXErrorHandler = nullptr;

// SDL wakes its event wait by sending an X event to one of our windows,
// from whichever thread posts; when the display thread destroys that window
// meanwhile, the server answers BadWindow, and the X library's handler
// would end the program. The same answer comes when a program we answer
// (a clipboard request) has closed its window. Neither loses anything: the
// display thread is awake then and looks at the queue before it waits
// again, and the other program is gone. Every other error goes on.
int
ForgiveEventsToVanishedWindows(Display* display, XErrorEvent* event)
{
	if (event->error_code == BadWindow && event->request_code == X_SendEvent)
		return 0;
	return gNextXErrorHandler != nullptr ? gNextXErrorHandler(display, event) : 0;
}

// Installed before SDL starts, so that SDL keeps this handler behind its
// own and puts it back when it closes the display; the answer to a lost
// wake-up may only be read then. The X library stays loaded for the
// handler's sake.
void
InstallXErrorHandler()
{
	static void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr)
		return;
	auto setHandler = reinterpret_cast<XErrorHandlerFunction (*)(XErrorHandlerFunction)>(
	    dlsym(library, "XSetErrorHandler"));
	if (setHandler == nullptr)
		return;
	XErrorHandlerFunction previous = setHandler(ForgiveEventsToVanishedWindows);
	// Opened again: what was there is this handler, set the last time.
	if (previous != ForgiveEventsToVanishedWindows)
		gNextXErrorHandler = previous;
}

// A window's X display and window; null off X.
struct XHandles {
	void* display = nullptr;
	unsigned long window = 0;
};

XHandles
XHandlesOf(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE
	    || info.subsystem != SDL_SYSWM_X11)
		return XHandles();
	return XHandles { info.info.x11.display, info.info.x11.window };
}

XWindowHints
HintsFor(SDL_Window* window)
{
	XHandles handles = XHandlesOf(window);
	return XWindowHints(handles.display, handles.window);
}

} // namespace

SdlBackend::~SdlBackend() { Close(); }

status_t
SdlBackend::_InitVideo()
{
	constexpr uint32 kSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
	// A driver named on purpose is the user's choice, whatever it shows.
	if (IsSet("SDL_VIDEODRIVER")) {
		if (SDL_Init(kSystems) == 0)
			return B_OK;
		fError
		    = std::string("SDL_VIDEODRIVER=") + getenv("SDL_VIDEODRIVER") + ": " + SDL_GetError();
		return B_NO_DISPLAY;
	}
	std::string failures;
	for (const ScreenDriver& screen : kScreenDrivers) {
		if (!IsSet(screen.variable))
			continue;
		SDL_SetHint(SDL_HINT_VIDEODRIVER, screen.driver);
		if (SDL_Init(kSystems) == 0)
			return B_OK;
		SDL_Quit();
		if (!failures.empty())
			failures += "; ";
		failures
		    += std::string(screen.what) + " " + screen.variable + "=" + getenv(screen.variable);
	}
	fError = failures.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : failures;
	return B_NO_DISPLAY;
}

status_t
SdlBackend::Open(DisplayEventSink* sink)
{
	// The plain X11 shared-memory path: through SDL's default the surface
	// goes through software OpenGL, several times slower to first content
	// and many times the memory.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	// The window class (X11) and application id (Wayland) are what the
	// desktop entry's StartupWMClass names, whatever the binary is called;
	// docks group the windows under the program's icon by them.
	SDL_SetHint(SDL_HINT_APP_NAME, kDisplayAppName);
	// Compositions longer than SDL's fixed event buffer arrive whole.
	SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (IsSet("DISPLAY"))
		InstallXErrorHandler();
	status_t status = _InitVideo();
	if (status != B_OK)
		return status;
	fWakeEvent = SDL_RegisterEvents(1);
	fWakeFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(0, &bounds) == 0)
		fScreen = BRect(bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1);
	else
		fScreen = BRect(0, 0, 1023, 767);
	const char* driver = SDL_GetCurrentVideoDriver();
	bool onX = driver != nullptr && strcmp(driver, "x11") == 0;
	fScale = DetectDisplayScale(onX ? XResources::kAsk : XResources::kIgnore);
	SDL_StartTextInput();
	fSink = sink;
	fOpen = true;
	return B_OK;
}

void
SdlBackend::Close()
{
	if (!fOpen)
		return;
	fDirect.RemoveAll();
	for (auto& entry : fWindows)
		SDL_DestroyWindow(entry.second.window);
	fWindows.clear();
	fSurfaceForWindow.clear();
	SDL_Quit();
	fXConnection = -1;
	fOpen = false;
}

SdlBackend::Window*
SdlBackend::_Find(int32 surface)
{
	auto found = fWindows.find(surface);
	return found != fWindows.end() ? &found->second : nullptr;
}

int32
SdlBackend::_SurfaceFor(uint32 windowId) const
{
	auto found = fSurfaceForWindow.find(windowId);
	return found != fSurfaceForWindow.end() ? found->second : 0;
}

status_t
SdlBackend::CreateSurface(const SurfaceLayout& layout)
{
	uint32 flags = SDL_WINDOW_HIDDEN;
	switch (layout.look) {
	case SurfaceLook::Popup:
		flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP
		    | SDL_WINDOW_SKIP_TASKBAR;
		break;
	case SurfaceLook::Floating:
		flags |= SDL_WINDOW_UTILITY;
		break;
	case SurfaceLook::Titled:
	case SurfaceLook::Modal:
		break;
	}
	if (layout.resizable && layout.look != SurfaceLook::Popup)
		flags |= SDL_WINDOW_RESIZABLE;
	Window window;
	window.layout = layout;
	window.x = int32(layout.frame.left);
	window.y = int32(layout.frame.top);
	window.width = layout.frame.IntegerWidth() + 1;
	window.height = layout.frame.IntegerHeight() + 1;
	window.window = SDL_CreateWindow(
	    layout.title.c_str(), window.x, window.y, window.width, window.height, flags);
	if (window.window == nullptr)
		return B_ERROR;
	fSurfaceForWindow[SDL_GetWindowID(window.window)] = layout.token;
	fWindows[layout.token] = window;
	XHandles handles = XHandlesOf(window.window);
	fDirect.Add(layout.token, handles.display, handles.window);
	XWindowHints hints = HintsFor(window.window);
	if (layout.look != SurfaceLook::Popup) {
		Window* owner = layout.owner != 0 ? _Find(layout.owner) : nullptr;
		hints.SetTransientFor(HintsFor(owner != nullptr ? owner->window : nullptr));
		hints.SetIcons(fIcons);
	}
	_FindXConnection(window.window);
	// Read as each window comes, so a change made since applies to it;
	// menus come and go too often for the round trips.
	if (hints.IsValid() && layout.look != SurfaceLook::Popup)
		fBlinking = XSettings::Parse(hints.DesktopSettings()).Blinking();
	return B_OK;
}

bool
SdlBackend::_TakesFocus(const Window& window)
{
	return window.layout.look != SurfaceLook::Popup && !window.layout.avoidFocus;
}

void
SdlBackend::DestroySurface(int32 surface)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	fSurfaceForWindow.erase(SDL_GetWindowID(window->window));
	fDirect.Remove(surface);
	SDL_DestroyWindow(window->window);
	fWindows.erase(surface);
}

void
SdlBackend::SetSurfaceVisible(int32 surface, bool visible)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	if (!visible) {
		SDL_HideWindow(window->window);
		return;
	}
	std::string startupId;
	if (_TakesFocus(*window) && !fActivation.IsEmpty()) {
		startupId = fActivation.startupId;
		fActivation = LaunchActivation();
	}
	XWindowHints hints = HintsFor(window->window);
	// Read by the window manager when the window maps.
	hints.SetStartupId(startupId);
	SDL_ShowWindow(window->window);
	hints.CompleteStartup(startupId);
}

void
SdlBackend::SetSurfaceFrame(int32 surface, BRect frame)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	int32 width = frame.IntegerWidth() + 1;
	int32 height = frame.IntegerHeight() + 1;
	if (width != window->width || height != window->height) {
		window->width = width;
		window->height = height;
		SDL_SetWindowSize(window->window, width, height);
	}
	if (int32(frame.left) != window->x || int32(frame.top) != window->y) {
		window->x = int32(frame.left);
		window->y = int32(frame.top);
		SDL_SetWindowPosition(window->window, window->x, window->y);
	}
}

void
SdlBackend::SetSurfaceTitle(int32 surface, const std::string& title)
{
	if (Window* window = _Find(surface))
		SDL_SetWindowTitle(window->window, title.c_str());
}

void
SdlBackend::ActivateSurface(int32 surface)
{
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	std::string startupId;
	if (_TakesFocus(*window) && !fActivation.IsEmpty()) {
		startupId = fActivation.startupId;
		fActivation = LaunchActivation();
	}
	if (SDL_GetWindowFlags(window->window) & SDL_WINDOW_MINIMIZED)
		SDL_RestoreWindow(window->window);
	XWindowHints hints = HintsFor(window->window);
	hints.SetStartupId(startupId);
	SDL_RaiseWindow(window->window);
	hints.RequestActivation(startupId);
	hints.CompleteStartup(startupId);
}

void
SdlBackend::SetIcons(const std::vector<IconImage>& icons)
{
	fIcons = icons;
	for (auto& entry : fWindows) {
		if (entry.second.layout.look != SurfaceLook::Popup)
			HintsFor(entry.second.window).SetIcons(fIcons);
	}
}

void
SdlBackend::SetActivation(const LaunchActivation& activation)
{
	fActivation = activation;
}

void
SdlBackend::CompleteStartup()
{
	std::string startupId = fActivation.startupId;
	fActivation = LaunchActivation();
	// Any of our windows can carry the message.
	if (!startupId.empty() && !fWindows.empty())
		HintsFor(fWindows.begin()->second.window).CompleteStartup(startupId);
}

BRect
SdlBackend::WorkArea() const
{
	SDL_Rect usable;
	if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
		return fScreen;
	return BRect(usable.x, usable.y, usable.x + usable.w - 1, usable.y + usable.h - 1);
}

void
SdlBackend::Present(const PresentRequest& request)
{
	Window* window = _Find(request.surface);
	if (window == nullptr || request.buffer == nullptr || fDirect.Present(request))
		return;
	std::lock_guard<std::mutex> shown(fDirect.Lock());
	SDL_Surface* surface = SDL_GetWindowSurface(window->window);
	if (surface == nullptr)
		return;
	const SurfaceBuffer& buffer = *request.buffer;
	std::vector<SDL_Rect> updated;
	{
		std::lock_guard<std::mutex> pixels(buffer.Lock());
		SDL_LockSurface(surface);
		for (const BRect& rect : request.rects) {
			int32 left = int32(rect.left);
			int32 top = int32(rect.top);
			int32 copyWidth = std::min(rect.IntegerWidth() + 1, surface->w - left);
			int32 copyHeight = std::min(rect.IntegerHeight() + 1, surface->h - top);
			if (copyWidth <= 0 || copyHeight <= 0)
				continue;
			uint8* dest = static_cast<uint8*>(surface->pixels) + size_t(top) * surface->pitch
			    + size_t(left) * 4;
			SDL_ConvertPixels(copyWidth, copyHeight, SDL_PIXELFORMAT_ARGB8888,
			    buffer.Row(top) + left, buffer.Width() * 4, surface->format->format, dest,
			    surface->pitch);
			updated.push_back(SDL_Rect { left, top, copyWidth, copyHeight });
		}
		SDL_UnlockSurface(surface);
	}
	if (!updated.empty())
		SDL_UpdateWindowSurfaceRects(window->window, updated.data(), int(updated.size()));
}

bool
SdlBackend::PresentDirect(const PresentRequest& request)
{
	return fDirect.Present(request);
}

status_t
SdlBackend::SetClipboardText(const std::string& text)
{
	return SDL_SetClipboardText(text.c_str()) == 0 ? B_OK : B_ERROR;
}

status_t
SdlBackend::GetClipboardText(std::string* text)
{
	return TakeText(SDL_GetClipboardText(), text);
}

status_t
SdlBackend::SetPrimarySelectionText(const std::string& text)
{
	return SDL_SetPrimarySelectionText(text.c_str()) == 0 ? B_OK : B_ERROR;
}

status_t
SdlBackend::GetPrimarySelectionText(std::string* text)
{
	return TakeText(SDL_GetPrimarySelectionText(), text);
}

void
SdlBackend::SetTextInputRect(int32 surface, BRect rect)
{
	// SDL keeps one rectangle, for the window with the keyboard focus.
	if (_Find(surface) == nullptr)
		return;
	SDL_Rect area
	    = { int(rect.left), int(rect.top), rect.IntegerWidth() + 1, rect.IntegerHeight() + 1 };
	SDL_SetTextInputRect(&area);
}

void
SdlBackend::_FindXConnection(SDL_Window* window)
{
	if (fXConnection >= 0 || !fWakeFd.IsValid())
		return;
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
		return;
	fXConnection = ConnectionNumber(info.info.x11.display);
}

void
SdlBackend::Wake()
{
	// Through SDL, a wake-up is an X event sent to one of our windows and
	// read back by the server's thread: two trips through the X server
	// for every present. Once the server's thread waits by itself, a
	// counter it also waits on is enough.
	if (fXConnection >= 0) {
		uint64_t one = 1;
		ssize_t written = write(fWakeFd.Get(), &one, sizeof(one));
		static_cast<void>(written);
		return;
	}
	SDL_Event event;
	SDL_zero(event);
	event.type = fWakeEvent;
	SDL_PushEvent(&event);
}

void
SdlBackend::WaitForEvents()
{
	if (fXConnection < 0) {
		_WaitThroughSdl();
		return;
	}
	// What the X library has read already (while a present waited for the
	// server, say) and what SDL has queued come first; the connection's
	// descriptor says nothing of those.
	if (_HandleQueued())
		return;
	pollfd waits[2] = { { fXConnection, POLLIN, 0 }, { fWakeFd.Get(), POLLIN, 0 } };
	if (poll(waits, 2, -1) < 0)
		return;
	if (waits[1].revents & POLLIN) {
		uint64_t count;
		ssize_t read = ::read(fWakeFd.Get(), &count, sizeof(count));
		static_cast<void>(read);
	}
	_HandleQueued();
}

bool
SdlBackend::_HandleQueued()
{
	// Pumped once: SDL_PollEvent would ask the X connection again for
	// every event.
	SDL_PumpEvents();
	bool handled = false;
	SDL_Event event;
	while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
		_Handle(event);
		handled = true;
	}
	return handled;
}

void
SdlBackend::_WaitThroughSdl()
{
	SDL_Event event;
	if (SDL_WaitEvent(&event) == 0)
		return;
	_Handle(event);
	while (SDL_PollEvent(&event) != 0)
		_Handle(event);
}

void
SdlBackend::_Send(DisplayEvent& event)
{
	if (event.surface == 0 || fSink == nullptr)
		return;
	event.when = system_time();
	fSink->HandleEvent(event);
}

void
SdlBackend::_Handle(const SDL_Event& event)
{
	DisplayEvent out;
	switch (event.type) {
	case SDL_WINDOWEVENT:
		_HandleWindowEvent(event);
		return;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		_HandleButton(event);
		return;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		_HandleKey(event);
		return;
	case SDL_MOUSEMOTION:
		out.type = DisplayEventType::MouseMoved;
		out.surface = _SurfaceFor(event.motion.windowID);
		out.where = BPoint(event.motion.x, event.motion.y);
		out.buttons = fButtons;
		out.modifiers = Modifiers(SDL_GetModState());
		break;
	case SDL_MOUSEWHEEL:
		out.type = DisplayEventType::Wheel;
		out.surface = _SurfaceFor(event.wheel.windowID);
		// The platform counts down and right as positive.
		out.deltaX = float(event.wheel.x);
		out.deltaY = float(-event.wheel.y);
		break;
	case SDL_TEXTINPUT:
		// Command-key combinations were sent as keys already.
		if (SDL_GetModState() & KMOD_CTRL)
			return;
		// So was Alt with a key, unless the layout made another character
		// of it; that one is text, and typing it holds no Alt.
		if (fAltKey != 0 && event.text.text[1] == '\0'
		    && std::tolower(uint8(event.text.text[0])) == fAltKey)
			return;
		out.type = DisplayEventType::KeyDown;
		out.surface = _SurfaceFor(event.text.windowID);
		out.bytes = event.text.text;
		out.modifiers = Modifiers(SDL_GetModState())
		    & ~uint32(B_OPTION_KEY | B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY);
		break;
	case SDL_DROPBEGIN:
	case SDL_DROPFILE:
	case SDL_DROPTEXT:
	case SDL_DROPCOMPLETE:
		_HandleDrop(event);
		return;
	case SDL_TEXTEDITING:
		_SendEditing(event.edit.windowID, event.edit.text, event.edit.start, event.edit.length);
		return;
	case SDL_TEXTEDITING_EXT:
		_SendEditing(
		    event.editExt.windowID, event.editExt.text, event.editExt.start, event.editExt.length);
		// The long text is the receiver's to free.
		SDL_free(event.editExt.text);
		return;
	default:
		return;
	}
	_Send(out);
}

void
SdlBackend::_HandleDrop(const SDL_Event& event)
{
	// SDL hands over the text of a file or text drop; it is ours to free.
	if (event.drop.file != nullptr) {
		if (event.type == SDL_DROPFILE)
			fDropped.push_back(event.drop.file);
		SDL_free(event.drop.file);
	}
	if (event.type == SDL_DROPBEGIN)
		fDropped.clear();
	if (event.type != SDL_DROPCOMPLETE || fDropped.empty() || fSink == nullptr)
		return;
	DisplayEvent out;
	out.type = DisplayEventType::FilesDropped;
	// A drop SDL cannot place on a window of ours still reaches the program.
	out.surface = _SurfaceFor(event.drop.windowID);
	out.paths = std::move(fDropped);
	fDropped.clear();
	out.when = system_time();
	fSink->HandleEvent(out);
}

void
SdlBackend::_SendEditing(uint32 windowId, const char* text, int32 start, int32 length)
{
	DisplayEvent out;
	out.type = DisplayEventType::TextEditing;
	out.surface = _SurfaceFor(windowId);
	out.bytes = text != nullptr ? text : "";
	out.selectionStart = start;
	out.selectionLength = length;
	_Send(out);
}

void
SdlBackend::_HandleWindowEvent(const SDL_Event& event)
{
	int32 surface = _SurfaceFor(event.window.windowID);
	Window* window = _Find(surface);
	if (window == nullptr)
		return;
	DisplayEvent out;
	out.surface = surface;
	switch (event.window.event) {
	case SDL_WINDOWEVENT_CLOSE:
		if (!window->layout.closable)
			return;
		out.type = DisplayEventType::CloseRequested;
		break;
	case SDL_WINDOWEVENT_FOCUS_GAINED:
	case SDL_WINDOWEVENT_FOCUS_LOST:
		out.type = DisplayEventType::Activated;
		out.active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
		break;
	case SDL_WINDOWEVENT_SIZE_CHANGED:
		if (event.window.data1 == window->width && event.window.data2 == window->height)
			return;
		window->width = event.window.data1;
		window->height = event.window.data2;
		out.type = DisplayEventType::Resized;
		out.width = float(window->width - 1);
		out.height = float(window->height - 1);
		break;
	case SDL_WINDOWEVENT_MOVED:
		if (event.window.data1 == window->x && event.window.data2 == window->y)
			return;
		window->x = event.window.data1;
		window->y = event.window.data2;
		out.type = DisplayEventType::Moved;
		out.where = BPoint(window->x, window->y);
		break;
	case SDL_WINDOWEVENT_EXPOSED: {
		if (fDirect.Repaint(surface))
			return;
		// The window surface still holds what was presented.
		std::lock_guard<std::mutex> shown(fDirect.Lock());
		SDL_UpdateWindowSurface(window->window);
		return;
	}
	case SDL_WINDOWEVENT_LEAVE:
		if (fButtons != 0)
			return;
		out.type = DisplayEventType::MouseExited;
		break;
	default:
		return;
	}
	_Send(out);
}

void
SdlBackend::_HandleButton(const SDL_Event& event)
{
	bool down = event.type == SDL_MOUSEBUTTONDOWN;
	uint32 bit = ButtonBit(event.button.button);
	if (bit == 0)
		return;
	uint32 before = fButtons;
	fButtons = down ? fButtons | bit : fButtons & ~bit;
	// Keep the pointer while a button is held, so a drag that leaves the
	// window still reaches the view that was clicked.
	if (before == 0 && fButtons != 0)
		SDL_CaptureMouse(SDL_TRUE);
	else if (before != 0 && fButtons == 0)
		SDL_CaptureMouse(SDL_FALSE);

	DisplayEvent out;
	out.surface = _SurfaceFor(event.button.windowID);
	out.where = BPoint(event.button.x, event.button.y);
	out.buttons = fButtons;
	out.modifiers = Modifiers(SDL_GetModState());
	out.clicks = event.button.clicks;
	if (down)
		out.type = DisplayEventType::MouseDown;
	else
		out.type = fButtons == 0 ? DisplayEventType::MouseUp : DisplayEventType::MouseMoved;
	_Send(out);
}

void
SdlBackend::_HandleKey(const SDL_Event& event)
{
	bool down = event.type == SDL_KEYDOWN;
	SDL_Keycode sym = event.key.keysym.sym;
	if ((sym >= SDLK_LCTRL && sym <= SDLK_RGUI) || sym == SDLK_MODE) {
		// SDL counts the key in the modifiers it reports with it.
		if (down)
			fAltKey = '\0';
		DisplayEvent changed;
		changed.type = DisplayEventType::ModifiersChanged;
		changed.surface = _SurfaceFor(event.key.windowID);
		changed.modifiers = Modifiers(event.key.keysym.mod);
		_Send(changed);
		return;
	}
	uint8 byte = KeyByte(sym);
	bool command = (event.key.keysym.mod & KMOD_CTRL) != 0;
	// Alt with a key reaches the menus; AltGr (the mode key) types.
	uint16 mod = event.key.keysym.mod;
	bool menuAlt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0 && !command;
	if (down)
		fAltKey = menuAlt && sym > ' ' && sym < 127 ? char(sym) : '\0';
	DisplayEvent out;
	out.surface = _SurfaceFor(event.key.windowID);
	out.modifiers = Modifiers(event.key.keysym.mod);
	out.key = byte == B_FUNCTION_KEY ? FunctionKey(sym) : int32(event.key.keysym.scancode);
	out.type = down ? DisplayEventType::KeyDown : DisplayEventType::KeyUp;
	if (byte != 0) {
		out.bytes = std::string(1, char(byte));
	} else if (sym > 0 && sym < 128 && (command || menuAlt || !down)) {
		// Text keys type through SDL_TEXTINPUT; with the command key or Alt
		// they come here, as the plain lower-case character.
		out.bytes = std::string(1, char(sym));
	} else {
		return;
	}
	_Send(out);
}
