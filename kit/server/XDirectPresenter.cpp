/*
 * Reaches the X library by name at run time and copies rectangles of a surface's buffer onto its X
 * window. Add checks that the window takes the buffer's words unconverted and records a Target;
 * Present and Repaint look that Target up, lock the pixels and leave the sending to _Put. fLock
 * guards the map and is held through the whole put, and it is taken before the buffer's own lock.
 * The wake callback runs only after both locks are released.
 */
#include <X11/Xlib.h>
#include <algorithm>
#include <bit>
#include <cstring>
#include <dlfcn.h>

// Last, for the display's lock: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <server/XDirectPresenter.h>

namespace {

// The X library the process loaded, reached by name.
struct XCalls {
	decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
	decltype(&::XCreateGC) CreateGC = nullptr;
	decltype(&::XFreeGC) FreeGC = nullptr;
	decltype(&::XInitImage) InitImage = nullptr;
	decltype(&::XPutImage) PutImage = nullptr;
	decltype(&::XFlush) Flush = nullptr;
	decltype(&::XEventsQueued) EventsQueued = nullptr;

	// LoadXCalls returns either all the pointers or none, so one of them can answer for the rest.
	bool IsLoaded() const { return Flush != nullptr; }
};

template <typename Function>
bool
Find(void* library, const char* name, Function* function)
{
	*function = reinterpret_cast<Function>(dlsym(library, name));
	return *function != nullptr;
}

XCalls
LoadXCalls()
{
	// The handle is kept open on purpose: closing it could unload the code that the pointers lead
	// to.
	void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
	XCalls found;
	if (library == nullptr || !Find(library, "XGetWindowAttributes", &found.GetWindowAttributes)
	    || !Find(library, "XCreateGC", &found.CreateGC) || !Find(library, "XFreeGC", &found.FreeGC)
	    || !Find(library, "XInitImage", &found.InitImage)
	    || !Find(library, "XPutImage", &found.PutImage) || !Find(library, "XFlush", &found.Flush)
	    || !Find(library, "XEventsQueued", &found.EventsQueued))
		return XCalls();
	return found;
}

// Loaded once and kept.
const XCalls&
X()
{
	// The language runs this initialiser once, even when two threads arrive together. A failed
	// load is kept as well, so every later Add returns false.
	static const XCalls calls = LoadXCalls();
	return calls;
}

Display*
DisplayOf(void* display)
{
	return static_cast<Display*>(display);
}

// The buffer's 0xAARRGGBB words go out as they are only where the server
// reads them in the same order and the window takes them as RGB.
bool
TakesBufferPixels(Display* display, const XWindowAttributes& attributes)
{
	const Visual* visual = attributes.visual;
	// For example, the word 0xFF112233 lies in memory as 33 22 11 FF. An LSBFirst server reads the
	// same word back, and the mask 0xff0000 then picks 11 as red.
	return std::endian::native == std::endian::little && ImageByteOrder(display) == LSBFirst
	    && (attributes.depth == 24 || attributes.depth == 32) && visual != nullptr
	    && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
	    && visual->blue_mask == 0xff;
}

} // namespace

XDirectPresenter::~XDirectPresenter() { RemoveAll(); }

bool
XDirectPresenter::Add(int32 surface, void* connection, unsigned long window)
{
	Display* display = DisplayOf(connection);
	if (!X().IsLoaded() || display == nullptr || window == 0)
		return false;
	// Another thread may only share a connection the X library locks.
	if (display->lock_fns == nullptr)
		return false;
	XWindowAttributes attributes;
	// This waits for the server's reply, so it runs before fLock is taken and holds up no present
	// on another thread.
	if (X().GetWindowAttributes(display, window, &attributes) == 0
	    || !TakesBufferPixels(display, attributes))
		return false;
	Target target;
	target.display = display;
	target.window = window;
	target.gc = X().CreateGC(display, target.window, 0, nullptr);
	if (target.gc == nullptr)
		return false;
	target.visual = attributes.visual;
	target.depth = attributes.depth;
	std::lock_guard<std::mutex> lock(fLock);
	// For a new surface the index makes an empty Target, which _Free passes over. For one added
	// twice, _Free releases the old graphics context before the assignment overwrites the only
	// pointer to it.
	_Free(fTargets[surface]);
	fTargets[surface] = target;
	return true;
}

void
XDirectPresenter::Remove(int32 surface)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fTargets.find(surface);
	if (found == fTargets.end())
		return;
	// Target has no destructor that frees the graphics context, so erasing the entry alone would
	// leak it.
	_Free(found->second);
	fTargets.erase(found);
}

void
XDirectPresenter::RemoveAll()
{
	std::lock_guard<std::mutex> lock(fLock);
	for (auto& [surface, target] : fTargets)
		_Free(target);
	fTargets.clear();
}

void
XDirectPresenter::_Free(Target& target)
{
	if (target.gc != nullptr)
		X().FreeGC(DisplayOf(target.display), static_cast<GC>(target.gc));
	target.gc = nullptr;
	target.shown.reset();
}

bool
XDirectPresenter::Present(const PresentRequest& request)
{
	if (request.buffer == nullptr)
		return false;
	bool eventsRead;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fTargets.find(request.surface);
		if (found == fTargets.end())
			return false;
		// Keeps the buffer alive for Repaint after the request is gone. Even when only a small
		// rectangle is presented, the whole buffer is remembered.
		found->second.shown = request.buffer;
		std::lock_guard<std::mutex> pixels(request.buffer->Lock());
		eventsRead = _Put(found->second, *request.buffer, request.rects);
	}
	// Called outside the block, so a callback that takes a lock or comes back into this object
	// cannot deadlock on fLock.
	if (eventsRead && fWake)
		fWake();
	return true;
}

bool
XDirectPresenter::Repaint(int32 surface)
{
	bool eventsRead = false;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fTargets.find(surface);
		if (found == fTargets.end())
			return false;
		// Nothing presented yet: the first present paints it.
		std::shared_ptr<const SurfaceBuffer> buffer = found->second.shown;
		if (buffer == nullptr)
			return true;
		std::lock_guard<std::mutex> pixels(buffer->Lock());
		// A BRect includes its right and bottom edges: a buffer 100 pixels wide spans 0 to 99, and
		// _Put adds the 1 back.
		BRect whole(0, 0, float(buffer->Width() - 1), float(buffer->Height() - 1));
		eventsRead = _Put(found->second, *buffer, { whole });
	}
	if (eventsRead && fWake)
		fWake();
	return true;
}

bool
XDirectPresenter::_Put(
    const Target& target, const SurfaceBuffer& buffer, const std::vector<BRect>& rects)
{
	const Visual* visual = static_cast<const Visual*>(target.visual);
	XImage image;
	std::memset(&image, 0, sizeof(image));
	image.width = buffer.Width();
	image.height = buffer.Height();
	image.format = ZPixmap;
	// Only read: XPutImage copies the rectangles into its request.
	image.data = reinterpret_cast<char*>(const_cast<uint32*>(buffer.Pixels()));
	image.byte_order = LSBFirst;
	image.bitmap_unit = 32;
	image.bitmap_bit_order = LSBFirst;
	image.bitmap_pad = 32;
	image.depth = target.depth;
	// Rows follow each other without padding, as in SurfaceBuffer::Row: 100 pixels take 400 bytes.
	image.bytes_per_line = buffer.Width() * 4;
	image.bits_per_pixel = 32;
	image.red_mask = visual->red_mask;
	image.green_mask = visual->green_mask;
	image.blue_mask = visual->blue_mask;
	Display* display = DisplayOf(target.display);
	// Checks that the fields fit together and fills in the image's function pointers, which have
	// to be set before the image is used.
	if (X().InitImage(&image) == 0)
		return false;
	for (const BRect& rect : rects) {
		// Source and destination offsets are equal, since buffer and window share their origin. A
		// rectangle from 10 to 19 is sent as 10 pixels.
		X().PutImage(display, target.window, static_cast<GC>(target.gc), &image, int(rect.left),
		    int(rect.top), int(rect.left), int(rect.top), unsigned(rect.IntegerWidth() + 1),
		    unsigned(rect.IntegerHeight() + 1));
	}
	// Flushing also reads what the server has sent meanwhile.
	X().Flush(display);
	// QueuedAlready counts what is in the library's queue without reading the connection again.
	return X().EventsQueued(display, QueuedAlready) > 0;
}
