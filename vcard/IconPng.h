// The person icon as PNG for a vCard PHOTO: the 32 x 32 palette indices of
// the large icon through the system palette (index 255 transparent), with
// a text chunk that marks the picture as the person icon, so that a PHOTO
// People.zem wrote is known again on import. It draws nothing itself.
#pragma once

#include <string>

#include <support/GraphicsDefs.h>

namespace IconPng {

constexpr int32 kSide = 32;

// Empty when pixels is not kSide * kSide bytes or encoding fails.
std::string Encode(const std::string& pixels, const rgb_color* palette);
// Whether the bytes are a PNG carrying the mark.
bool IsPersonIcon(const std::string& png);

} // namespace IconPng
