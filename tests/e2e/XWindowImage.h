// What an X server shows of one window, read back through the X library
// (loaded at run time, so the tests need no link to it): the pixels of a
// mapped window as 0xAARRGGBB, opaque. It only reads; it neither finds
// windows nor sends input.
#pragma once

#include <string>
#include <vector>

#include <support/Rect.h>
#include <support/SupportDefs.h>

class XWindowImage {
public:
	// Reads the window with this X id (decimal or 0x hex) on the server
	// DISPLAY names. On failure the image is empty and ErrorText says why.
	status_t Capture(const std::string& windowId);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	bool IsEmpty() const { return fPixels.empty(); }
	const std::string& ErrorText() const { return fError; }

	// 0 outside the image.
	uint32 Pixel(int32 x, int32 y) const;
	// The pixels of the rectangle (edges inclusive, clipped to the image)
	// that are darker than the panel's text shade: where text was drawn.
	int32 InkIn(BRect rect) const;
	// True when both images agree on every pixel of the rectangle, which
	// must lie inside both.
	bool SameIn(const XWindowImage& other, BRect rect) const;
	// Writes the image as PNG to ZEM_BINARY_DIR/screenshots/name.png.
	status_t SaveScreenshot(const std::string& name) const;

private:
	std::vector<uint32> fPixels;
	int32 fWidth = 0;
	int32 fHeight = 0;
	std::string fError;
};
