/*
 * Copies a window's pixels into memory with Xlib functions found through dlopen and dlsym, then
 * answers questions from that copy. Capture() opens its own display connection and closes it
 * before returning, so Pixel(), InkIn(), SameIn() and SaveScreenshot() work without the X server
 * and see the window as it was at the last capture.
 */
#include "XWindowImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

#include <server/PNGWriter.h>

#include "e2e/TestLanguage.h"

namespace {

struct LibraryCloser {
	void operator()(void* library) const { dlclose(library); }
};

// The few calls this file makes, looked up once per capture.
struct XCalls {
	decltype(&XOpenDisplay) openDisplay = nullptr;
	decltype(&XCloseDisplay) closeDisplay = nullptr;
	decltype(&XGetWindowAttributes) getAttributes = nullptr;
	decltype(&XGetImage) getImage = nullptr;
	decltype(&XSetErrorHandler) setErrorHandler = nullptr;
	decltype(&XSync) sync = nullptr;

	// True only when all six symbols were found, so Capture() does not call through a null
	// pointer. XGetPixel and XDestroyImage are macros that go through the image's own function
	// table and need no lookup.
	bool Load(void* library)
	{
		openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(library, "XOpenDisplay"));
		closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(library, "XCloseDisplay"));
		getAttributes
		    = reinterpret_cast<decltype(getAttributes)>(dlsym(library, "XGetWindowAttributes"));
		getImage = reinterpret_cast<decltype(getImage)>(dlsym(library, "XGetImage"));
		setErrorHandler
		    = reinterpret_cast<decltype(setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
		sync = reinterpret_cast<decltype(sync)>(dlsym(library, "XSync"));
		return openDisplay && closeDisplay && getAttributes && getImage && setErrorHandler && sync;
	}
};

// A window that vanished between finding and reading it is an error to
// report, not a reason for the X library to end the test program.
int gLastXError = 0;

int
NoteXError(Display*, XErrorEvent* event)
{
	gLastXError = event->error_code;
	return 0;
}

} // namespace

status_t
XWindowImage::Capture(const std::string& windowId)
{
	fPixels.clear();
	fWidth = fHeight = 0;
	std::unique_ptr<void, LibraryCloser> library(dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL));
	XCalls x;
	if (library == nullptr || !x.Load(library.get())) {
		fError = "the X library cannot be loaded";
		return B_NOT_SUPPORTED;
	}
	Display* display = x.openDisplay(nullptr);
	if (display == nullptr) {
		fError = "the display cannot be opened";
		return B_ERROR;
	}
	auto oldHandler = x.setErrorHandler(NoteXError);
	gLastXError = 0;
	Window window = Window(std::strtoul(windowId.c_str(), nullptr, 0));
	XWindowAttributes attributes;
	XImage* image = nullptr;
	// XGetImage fails with BadMatch on a window that is not viewable, hence the check first. An
	// unmapped window leaves no pixels and is reported with X error 0, as no request failed.
	if (x.getAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
		image = x.getImage(display, window, 0, 0, unsigned(attributes.width),
		    unsigned(attributes.height), AllPlanes, ZPixmap);
	// Brings in outstanding errors while NoteXError is still installed; the old handler goes back
	// after it.
	x.sync(display, False);
	if (image != nullptr && image->bits_per_pixel == 32) {
		fWidth = image->width;
		fHeight = image->height;
		fPixels.resize(size_t(fWidth) * size_t(fHeight));
		for (int32 y = 0; y < fHeight; y++) {
			// Sets alpha to opaque and keeps the low 24 bits: 0x00336699 becomes 0xff336699.
			for (int32 px = 0; px < fWidth; px++)
				fPixels[size_t(y) * size_t(fWidth) + size_t(px)]
				    = 0xff000000u | uint32(XGetPixel(image, px, y) & 0xffffff);
		}
	}
	if (image != nullptr)
		XDestroyImage(image);
	x.setErrorHandler(oldHandler);
	x.closeDisplay(display);
	if (fPixels.empty()) {
		fError = "window " + windowId + " cannot be read (X error " + std::to_string(gLastXError)
		    + ")";
		return B_ERROR;
	}
	return B_OK;
}

uint32
XWindowImage::Pixel(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
}

int32
XWindowImage::InkIn(BRect rect) const
{
	// Pixel() gives 0, which is dark, outside the image.
	rect = rect & BRect(0, 0, float(fWidth - 1), float(fHeight - 1));
	// BRect edges are inclusive, so an image 100 pixels wide ends at 99; an empty image gives a
	// right edge of -1 and stops here.
	if (!rect.IsValid())
		return 0;
	return test_language::InkIn(rect, [this](int32 x, int32 y) { return Pixel(x, y); });
}

bool
XWindowImage::SameIn(const XWindowImage& other, BRect rect) const
{
	// The edges are cut to whole pixels and both belong to the area: left 10 and right 19 compare
	// ten columns. Bounds are checked first because outside both images Pixel() gives 0 for each,
	// which would count as equal.
	int32 right = int32(rect.right);
	int32 bottom = int32(rect.bottom);
	if (rect.left < 0 || rect.top < 0 || right >= std::min(fWidth, other.fWidth)
	    || bottom >= std::min(fHeight, other.fHeight))
		return false;
	for (int32 y = int32(rect.top); y <= bottom; y++) {
		for (int32 x = int32(rect.left); x <= right; x++) {
			if (Pixel(x, y) != other.Pixel(x, y))
				return false;
		}
	}
	return true;
}

status_t
XWindowImage::SaveScreenshot(const std::string& name) const
{
	if (fPixels.empty())
		return B_NO_INIT;
	std::string path = std::string(ZEM_BINARY_DIR) + "/screenshots/" + name + ".png";
	// Rows are packed without padding, so one takes four bytes per pixel.
	return WritePNG(path.c_str(), fPixels.data(), fWidth, fHeight, fWidth * 4);
}
