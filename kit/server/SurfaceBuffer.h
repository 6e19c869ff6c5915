// The pixels of one window (0xAARRGGBB, rows of Width() pixels), shared by
// the window's thread, which draws into them, and the display server's,
// which presents from them. A present reads the pixels when its turn comes
// instead of carrying a copy, so a window costs one buffer, also while the
// screen is behind. Whoever touches the pixels holds Lock(); the size never
// changes (a resized window makes a new buffer, and a present still queued
// keeps the old one alive).
#pragma once

#include <mutex>
#include <vector>

#include <support/SupportDefs.h>

class SurfaceBuffer {
public:
	SurfaceBuffer(int32 width, int32 height);

	SurfaceBuffer(const SurfaceBuffer&) = delete;
	SurfaceBuffer& operator=(const SurfaceBuffer&) = delete;

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	uint32* Pixels() { return fPixels.data(); }
	const uint32* Pixels() const { return fPixels.data(); }
	const uint32* Row(int32 y) const { return fPixels.data() + size_t(y) * size_t(fWidth); }

	std::mutex& Lock() const { return fLock; }

private:
	const int32 fWidth;
	const int32 fHeight;
	std::vector<uint32> fPixels;
	mutable std::mutex fLock;
};
