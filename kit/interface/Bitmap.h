// Pixels in memory: B_CMAP8 (one palette index per pixel) or B_RGB32
// (blue, green, red, alpha bytes). Rows are BytesPerRow() apart.
#pragma once

#include <vector>

#include <support/GraphicsDefs.h>
#include <support/Rect.h>

class BMessage;

class BBitmap {
public:
	BBitmap(BRect bounds, color_space space, uint32 flags = 0);
	// From an archive: "_frame", "_cspace", "_bmflags", "_rowbytes", "_data".
	explicit BBitmap(const BMessage* archive);
	BBitmap(const BBitmap& other) = default;
	BBitmap& operator=(const BBitmap& other) = default;
	~BBitmap() = default;

	status_t InitCheck() const { return fInitStatus; }
	status_t Archive(BMessage* into, bool deep = true) const;

	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fSpace; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	uint32 Flags() const { return fFlags; }
	void* Bits() { return fBits.data(); }
	const void* Bits() const { return fBits.data(); }
	int32 BitsLength() const { return int32(fBits.size()); }
	// Copies length bytes into the bits at offset; refuses what does not fit.
	status_t SetBits(const void* data, int32 length, int32 offset, color_space space);

private:
	BRect fBounds;
	color_space fSpace = B_NO_COLOR_SPACE;
	uint32 fFlags = 0;
	int32 fBytesPerRow = 0;
	std::vector<uint8> fBits;
	status_t fInitStatus = B_NO_INIT;
};

enum { B_BITMAP_CLEAR_TO_WHITE = 0x1 };
