/*
 * Keeps a screen's state in memory: the requests a back end receives change entries of fSurfaces,
 * keyed by window token, and tests read copies of that state back. Present copies rectangles out
 * of a window's buffer into the entry's own pixels, so later drawing in the buffer shows only
 * after another present. Input goes the other way: an Inject method fills in an event, updates the
 * matching state and hands it to _Send, which calls the sink given to Open() on the caller's own
 * thread. fLock guards everything that changes after construction; it is not recursive, so it is
 * released before the sink is called.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <server/DisplayScale.h>
#include <server/HeadlessBackend.h>
#include <server/PNGWriter.h>
#include <support/OS.h>

// The size is taken as screen pixels and is not multiplied by the factor. The maximum keeps the
// factor at 1 or more whatever the environment variable yields.
HeadlessBackend::HeadlessBackend(int32 width, int32 height)
    : fWidth(width)
    , fHeight(height)
    , fScale(std::max(DisplayScaleForFactor(getenv("ZEM_HEADLESS_SCALE")), int32(1)))
{ }

status_t
HeadlessBackend::Open(DisplayEventSink* sink)
{
	std::lock_guard<std::mutex> lock(fLock);
	fSink = sink;
	return B_OK;
}

// Without a sink, events injected later are dropped in _Send. Clipboard texts, button states and
// the list of ended startups outlive the surfaces.
void
HeadlessBackend::Close()
{
	std::lock_guard<std::mutex> lock(fLock);
	fSink = nullptr;
	fSurfaces.clear();
}

BRect
HeadlessBackend::ScreenFrame() const
{
	// BRect edges are inclusive, so a screen 1280 wide ends at 1279. No lock is needed, as the
	// size never changes after construction.
	return BRect(0, 0, fWidth - 1, fHeight - 1);
}

void
HeadlessBackend::_Reshape(Surface& surface, BRect frame)
{
	// A frame from 0 to 99 has an integer width of 99 and covers 100 pixels. The lower bound of 0
	// stops an invalid frame from becoming a huge size_t in the allocation below.
	int32 width = std::max(int32(frame.IntegerWidth()) + 1, 0);
	int32 height = std::max(int32(frame.IntegerHeight()) + 1, 0);
	surface.layout.frame = frame;
	// A mere move ends here and keeps the pixels.
	if (width == surface.width && height == surface.height)
		return;
	// Like a real window: the contents are lost until the next present.
	surface.width = width;
	surface.height = height;
	surface.pixels.assign(size_t(width) * height, 0);
}

status_t
HeadlessBackend::CreateSurface(const SurfaceLayout& layout)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A token already in the map keeps its entry, with its visibility and present log; only the
	// layout is replaced, and the pixels when the size differs.
	Surface& surface = fSurfaces[layout.token];
	surface.layout = layout;
	_Reshape(surface, layout.frame);
	return B_OK;
}

void
HeadlessBackend::DestroySurface(int32 surface)
{
	std::lock_guard<std::mutex> lock(fLock);
	fSurfaces.erase(surface);
	// 0 stands for no active surface.
	if (fActive == surface)
		fActive = 0;
}

void
HeadlessBackend::SetSurfaceVisible(int32 surface, bool visible)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found == fSurfaces.end())
		return;
	found->second.visible = visible;
	// Hiding a surface leaves a waiting activation for another one.
	if (visible)
		_UseActivation(found->second);
}

void
HeadlessBackend::_UseActivation(Surface& surface)
{
	// Popups and surfaces that avoid the focus must not use up the activation; it stays pending
	// for the next surface that can take it.
	if (fPendingActivation.IsEmpty() || surface.layout.look == SurfaceLook::Popup
	    || surface.layout.avoidFocus)
		return;
	surface.activation = fPendingActivation;
	if (!fPendingActivation.startupId.empty())
		fCompletedStartups.push_back(fPendingActivation.startupId);
	// Cleared so that one launch serves one surface, and so that a later CompleteStartup() does
	// not record the same startup id again.
	fPendingActivation = LaunchActivation();
}

void
HeadlessBackend::SetIcons(const std::vector<IconImage>& icons)
{
	std::lock_guard<std::mutex> lock(fLock);
	fIcons = icons;
}

std::vector<IconImage>
HeadlessBackend::Icons() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fIcons;
}

void
HeadlessBackend::SetActivation(const LaunchActivation& activation)
{
	std::lock_guard<std::mutex> lock(fLock);
	fPendingActivation = activation;
}

void
HeadlessBackend::CompleteStartup()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Finds an id only if no surface has taken the activation since SetActivation().
	if (!fPendingActivation.startupId.empty())
		fCompletedStartups.push_back(fPendingActivation.startupId);
	fPendingActivation = LaunchActivation();
}

LaunchActivation
HeadlessBackend::ActivationOf(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.activation : LaunchActivation();
}

std::vector<std::string>
HeadlessBackend::CompletedStartups() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fCompletedStartups;
}

BRect
HeadlessBackend::WorkArea() const
{
	std::lock_guard<std::mutex> lock(fLock);
	// The work area starts out invalid, which means the whole screen; setting an invalid rectangle
	// brings that back.
	return fWorkArea.IsValid() ? fWorkArea : BRect(0, 0, fWidth - 1, fHeight - 1);
}

void
HeadlessBackend::SetWorkArea(BRect area)
{
	std::lock_guard<std::mutex> lock(fLock);
	fWorkArea = area;
}

CaretBlinking
HeadlessBackend::Blinking() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fBlinking;
}

void
HeadlessBackend::SetBlinking(CaretBlinking blinking)
{
	std::lock_guard<std::mutex> lock(fLock);
	fBlinking = blinking;
}

void
HeadlessBackend::SetSurfaceFrame(int32 surface, BRect frame)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found != fSurfaces.end())
		_Reshape(found->second, frame);
}

void
HeadlessBackend::SetSurfaceTitle(int32 surface, const std::string& title)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found != fSurfaces.end())
		found->second.layout.title = title;
}

void
HeadlessBackend::ActivateSurface(int32 surface)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found == fSurfaces.end())
		return;
	// Only the record changes. No Activated event goes out; a test sends that itself with
	// InjectActivated().
	fActive = surface;
	_UseActivation(found->second);
}

void
HeadlessBackend::Present(const PresentRequest& request)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(request.surface);
	if (found == fSurfaces.end() || request.buffer == nullptr)
		return;
	Surface& surface = found->second;
	const SurfaceBuffer& buffer = *request.buffer;
	// Taken after fLock and held for all rectangles, so that the window cannot draw between two of
	// them. A thread that already holds the buffer's lock must not call this.
	std::lock_guard<std::mutex> pixels(buffer.Lock());
	for (const BRect& rect : request.rects) {
		int32 left = int32(rect.left);
		// Clips at the surface's right edge: a rectangle from 90 to 109 on a surface 100 wide
		// gives min(20, 10), so 10 pixels a row. One that starts beyond the edge gives 0 or less
		// and copies nothing.
		int32 count = std::min(rect.IntegerWidth() + 1, surface.width - left);
		for (int32 y = int32(rect.top); y <= int32(rect.bottom) && y < surface.height; y++) {
			if (count > 0) {
				std::memcpy(&surface.pixels[size_t(y) * surface.width + left], buffer.Row(y) + left,
				    size_t(count) * sizeof(uint32));
			}
		}
		// Logged as requested, not as clipped.
		surface.presented.push_back(rect);
	}
	// Counts requests, not rectangles: one request with three rectangles adds three log entries
	// and one present.
	surface.presents++;
}

bool
HeadlessBackend::PresentDirect(const PresentRequest& request)
{
	// Must run before the lock below is taken, since Present() locks fLock itself. It also counts
	// the present, so direct presents are included in the total.
	Present(request);
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(request.surface);
	if (found != fSurfaces.end())
		found->second.directPresents++;
	return true;
}

status_t
HeadlessBackend::SetClipboardText(const std::string& text)
{
	return _Store(&fClipboard, text);
}

status_t
HeadlessBackend::GetClipboardText(std::string* text)
{
	return _Load(fClipboard, text);
}

status_t
HeadlessBackend::SetPrimarySelectionText(const std::string& text)
{
	return _Store(&fPrimarySelection, text);
}

status_t
HeadlessBackend::GetPrimarySelectionText(std::string* text)
{
	return _Load(fPrimarySelection, text);
}

// Callers pass only the slot's address; the string itself is touched under the lock.
status_t
HeadlessBackend::_Store(std::string* slot, const std::string& text)
{
	std::lock_guard<std::mutex> lock(fLock);
	*slot = text;
	return B_OK;
}

// The slot comes by reference so that the copy is made after locking, not while the argument is
// passed.
status_t
HeadlessBackend::_Load(const std::string& slot, std::string* text) const
{
	std::lock_guard<std::mutex> lock(fLock);
	*text = slot;
	return B_OK;
}

void
HeadlessBackend::SetTextInputRect(int32 surface, BRect rect)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found != fSurfaces.end())
		found->second.textInputRect = rect;
}

BRect
HeadlessBackend::TextInputRect(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.textInputRect : BRect();
}

void
HeadlessBackend::WaitForEvents()
{
	std::unique_lock<std::mutex> lock(fLock);
	// The flag remembers a Wake() that came before the wait, and guards against spurious wakeups.
	// Several wakes before one wait count as one. Injected input does not end the wait, as it
	// bypasses this thread.
	fCondition.wait(lock, [this] { return fWoken; });
	fWoken = false;
}

void
HeadlessBackend::Wake()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Set under the lock, so it cannot slip in between the waiter's check of the flag and its
	// going to sleep.
	fWoken = true;
	fCondition.notify_one();
}

void
HeadlessBackend::_Send(DisplayEvent event)
{
	DisplayEventSink* sink;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Copied so that the sink runs without fLock; a handler that calls back into this object
		// would otherwise deadlock.
		sink = fSink;
	}
	// Stamped here for every injected event, replacing any time the caller set.
	event.when = system_time();
	if (sink != nullptr)
		sink->HandleEvent(event);
}

void
HeadlessBackend::InjectMouseDown(
    int32 surface, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers)
{
	DisplayEvent event;
	event.type = DisplayEventType::MouseDown;
	event.surface = surface;
	event.where = where;
	event.clicks = clicks;
	event.modifiers = modifiers;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Buttons add up: pressing 1 and then 2 reports 3 with the second press.
		fButtons[surface] |= buttons;
		fPointer[surface] = where;
		event.buttons = fButtons[surface];
	}
	_Send(event);
}

void
HeadlessBackend::InjectMouseMoved(int32 surface, BPoint where)
{
	DisplayEvent event;
	event.type = DisplayEventType::MouseMoved;
	event.surface = surface;
	event.where = where;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointer[surface] = where;
		// A surface that has had no press gets an entry of 0 here, so the move is reported with no
		// button held.
		event.buttons = fButtons[surface];
	}
	_Send(event);
}

void
HeadlessBackend::InjectMouseUp(int32 surface, BPoint where)
{
	DisplayEvent event;
	event.type = DisplayEventType::MouseUp;
	event.surface = surface;
	event.where = where;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// One release lets go of all buttons held on the surface, whichever were pressed.
		fButtons[surface] = 0;
		fPointer[surface] = where;
	}
	_Send(event);
}

void
HeadlessBackend::InjectMouseExited(int32 surface)
{
	DisplayEvent event;
	event.type = DisplayEventType::MouseExited;
	event.surface = surface;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Leaving has no position of its own, so the last one injected for this surface is
		// reported.
		event.where = fPointer[surface];
	}
	_Send(event);
}

void
HeadlessBackend::InjectWheel(int32 surface, float deltaX, float deltaY)
{
	DisplayEvent event;
	event.type = DisplayEventType::Wheel;
	event.surface = surface;
	event.deltaX = deltaX;
	event.deltaY = deltaY;
	_Send(event);
}

void
HeadlessBackend::InjectKey(int32 surface, const std::string& bytes, uint32 modifiers, int32 key)
{
	// Two separate events; the release repeats the bytes and modifiers of the press.
	InjectKeyDown(surface, bytes, modifiers, key);
	InjectKeyUp(surface, bytes, modifiers, key);
}

void
HeadlessBackend::InjectKeyDown(int32 surface, const std::string& bytes, uint32 modifiers, int32 key)
{
	_SendKey(DisplayEventType::KeyDown, surface, bytes, modifiers, key);
}

void
HeadlessBackend::InjectKeyUp(int32 surface, const std::string& bytes, uint32 modifiers, int32 key)
{
	_SendKey(DisplayEventType::KeyUp, surface, bytes, modifiers, key);
}

void
HeadlessBackend::InjectModifiers(int32 surface, uint32 modifiers)
{
	DisplayEvent event;
	event.type = DisplayEventType::ModifiersChanged;
	event.surface = surface;
	event.modifiers = modifiers;
	_Send(event);
}

// Unlike mouse buttons, modifiers are not remembered between calls; each event carries just what
// the caller passes.
void
HeadlessBackend::_SendKey(
    DisplayEventType type, int32 surface, const std::string& bytes, uint32 modifiers, int32 key)
{
	DisplayEvent event;
	event.type = type;
	event.surface = surface;
	event.bytes = bytes;
	event.modifiers = modifiers;
	event.key = key;
	_Send(event);
}

void
HeadlessBackend::InjectTextEditing(
    int32 surface, const std::string& text, int32 start, int32 length)
{
	DisplayEvent event;
	event.type = DisplayEventType::TextEditing;
	event.surface = surface;
	event.bytes = text;
	event.selectionStart = start;
	event.selectionLength = length;
	_Send(event);
}

void
HeadlessBackend::InjectClose(int32 surface)
{
	DisplayEvent event;
	event.type = DisplayEventType::CloseRequested;
	event.surface = surface;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The entry stays after the event, until DestroySurface() is called. A token without a
		// surface still sends the event.
		auto found = fSurfaces.find(surface);
		// A window without a close box has nothing to click.
		if (found != fSurfaces.end() && !found->second.layout.closable)
			return;
	}
	_Send(event);
}

void
HeadlessBackend::InjectActivated(int32 surface, bool active)
{
	DisplayEvent event;
	event.type = DisplayEventType::Activated;
	event.surface = surface;
	event.active = active;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Losing activation clears the record only if this surface held it: activating 2 and then
		// deactivating 1 leaves 2 active.
		if (active)
			fActive = surface;
		else if (fActive == surface)
			fActive = 0;
	}
	_Send(event);
}

void
HeadlessBackend::InjectResize(int32 surface, float width, float height)
{
	DisplayEvent event;
	event.type = DisplayEventType::Resized;
	event.surface = surface;
	event.width = width;
	event.height = height;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fSurfaces.find(surface);
		if (found != fSurfaces.end()) {
			// The width and height are distances between inclusive edges, as in BRect: a width of
			// 99 makes 100 pixels. The surface is reshaped, and its contents lost, before the
			// event tells the window.
			BRect frame = found->second.layout.frame;
			frame.right = frame.left + width;
			frame.bottom = frame.top + height;
			_Reshape(found->second, frame);
		}
	}
	_Send(event);
}

void
HeadlessBackend::InjectDrop(int32 surface, const std::vector<std::string>& paths)
{
	DisplayEvent event;
	event.type = DisplayEventType::FilesDropped;
	event.surface = surface;
	event.paths = paths;
	_Send(event);
}

void
HeadlessBackend::InjectMove(int32 surface, BPoint where)
{
	DisplayEvent event;
	event.type = DisplayEventType::Moved;
	event.surface = surface;
	event.where = where;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fSurfaces.find(surface);
		// Only the origin changes, so the pixels are kept without a new present.
		if (found != fSurfaces.end())
			found->second.layout.frame.OffsetTo(where);
	}
	_Send(event);
}

bool
HeadlessBackend::HasSurface(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fSurfaces.count(surface) != 0;
}

bool
HeadlessBackend::IsVisible(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() && found->second.visible;
}

BRect
HeadlessBackend::SurfaceFrame(int32 surface) const
{
	return Layout(surface).frame;
}

std::string
HeadlessBackend::SurfaceTitle(int32 surface) const
{
	return Layout(surface).title;
}

// Returns a copy, since the entry may change or vanish once the lock is released. An unknown token
// yields a default layout, which SurfaceFrame() and SurfaceTitle() pass on.
SurfaceLayout
HeadlessBackend::Layout(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.layout : SurfaceLayout();
}

int32
HeadlessBackend::ActiveSurface() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fActive;
}

uint32
HeadlessBackend::PixelAt(int32 surface, int32 x, int32 y) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found == fSurfaces.end())
		return 0;
	const Surface& s = found->second;
	if (x < 0 || y < 0 || x >= s.width || y >= s.height)
		return 0;
	// Rows are packed: on a surface 100 wide, x 5 and y 2 is element 205.
	return s.pixels[size_t(y) * s.width + x];
}

std::vector<uint32>
HeadlessBackend::Pixels(int32 surface, int32* width, int32* height) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found == fSurfaces.end()) {
		*width = *height = 0;
		return {};
	}
	*width = found->second.width;
	*height = found->second.height;
	return found->second.pixels;
}

status_t
HeadlessBackend::WritePNG(int32 surface, const char* path) const
{
	int32 width;
	int32 height;
	// The copy is made under the lock inside Pixels(), so the slow file work below holds up no
	// presents.
	std::vector<uint32> pixels = Pixels(surface, &width, &height);
	// Covers both an unknown surface and one with an empty frame.
	if (width == 0 || height == 0)
		return B_BAD_VALUE;
	// Four bytes a pixel with no padding. The leading colons pick the free function, which the
	// member of the same name hides.
	return ::WritePNG(path, pixels.data(), width, height, width * 4);
}

std::vector<BRect>
HeadlessBackend::Presented(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.presented : std::vector<BRect>();
}

int32
HeadlessBackend::CountPresents(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.presents : 0;
}

int32
HeadlessBackend::CountDirectPresents(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	return found != fSurfaces.end() ? found->second.directPresents : 0;
}

void
HeadlessBackend::ClearPresents(int32 surface)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaces.find(surface);
	if (found != fSurfaces.end()) {
		// Resets the log and both counts together, so they describe the same span; the pixels
		// stay.
		found->second.presented.clear();
		found->second.presents = 0;
		found->second.directPresents = 0;
	}
}
