// Builds the system palette and its look-up tables: the 256 entries (a
// grey ramp, white, a colour cube and a few skin tones), the inverse table
// of 6 bits per component (whose answers the screen finds by searching),
// the 5-bit one a color_map carries, and the inversion map. The tables are
// constants: the build runs this once and compiles the map into the
// program, so no start pays for it. It knows nothing of screens or
// windows.
#pragma once

#include <array>
#include <memory>

#include <support/GraphicsDefs.h>

constexpr int32 kPaletteInverseBits = 6;
constexpr int32 kPaletteInverseSize = 1 << (3 * kPaletteInverseBits);

struct PaletteTables {
	color_map map;
	std::array<uint8, kPaletteInverseSize> inverse;
};

// The entry the inverse table holds for a colour.
inline uint8
PaletteLookup(const uint8* inverse, uint8 red, uint8 green, uint8 blue)
{
	constexpr int32 shift = 8 - kPaletteInverseBits;
	return inverse[((red >> shift) << (2 * kPaletteInverseBits))
	    | ((green >> shift) << kPaletteInverseBits) | (blue >> shift)];
}

class PaletteMaker {
public:
	static std::unique_ptr<PaletteTables> Make();
};
