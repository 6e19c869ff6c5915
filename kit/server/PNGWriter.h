// Writes 32-bit pixels to a PNG file. It does not read PNG files or convert
// other colour spaces; callers render into B_RGB32 first.
#pragma once

#include <string>

#include <support/SupportDefs.h>

// The pixels are B_RGB32 (bytes blue, green, red, alpha in memory), rows
// bytesPerRow apart. The file keeps the alpha channel. Missing folders on the
// way to the path are created. On failure the file is removed and error, when
// given, says why.
status_t WritePNG(const char* path, const void* bits, int32 width, int32 height, int32 bytesPerRow,
    std::string* error = nullptr);
