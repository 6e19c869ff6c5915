/*
 * Allocates a window's pixels zeroed; a negative width or height becomes 0, leaving an empty
 * buffer.
 */
#include <algorithm>

#include <server/SurfaceBuffer.h>

SurfaceBuffer::SurfaceBuffer(int32 width, int32 height)
    : fWidth(std::max(width, int32(0)))
    , fHeight(std::max(height, int32(0)))
    , fPixels(size_t(fWidth) * size_t(fHeight), 0)
{ }
