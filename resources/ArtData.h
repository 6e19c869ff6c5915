// The built-in pictures as the art compiler turns resources/art/*.art into
// data: one palette index per pixel, rows top to bottom without padding.
#pragma once

#include <support/SupportDefs.h>

struct ArtBitmap {
	type_code type;
	int32 id;
	const char* name;
	int32 width;
	int32 height;
	const uint8* pixels;
};

extern const ArtBitmap kArtBitmaps[];
extern const int32 kArtBitmapCount;
