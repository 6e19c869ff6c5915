#include <climits>

#include <interface/PaletteMaker.h>
#include <interface/PaletteTables.h>
#include <interface/Screen.h>

namespace {

// The entry nearest to the centre of the colour's cell of 6 bits a
// component, ties going to the lower index: what PaletteMaker's inverse
// table holds. A look-up is rare (a person's three colours, a previous
// set), so 255 distances cost less than the table's pages.
uint8
NearestEntry(uint8 red, uint8 green, uint8 blue)
{
	constexpr int32 shift = 8 - kPaletteInverseBits;
	// Doubled coordinates, so that the centre is a whole number.
	auto centre = [](uint8 value) { return ((value >> shift) << (shift + 1)) + (1 << shift) - 1; };
	int32 r = centre(red), g = centre(green), b = centre(blue);
	int32 best = INT_MAX;
	uint8 bestIndex = 0;
	for (int32 i = 0; i < B_TRANSPARENT_MAGIC_CMAP8; i++) {
		const rgb_color& entry = kSystemPalette.color_list[i];
		int32 dr = 2 * entry.red - r, dg = 2 * entry.green - g, db = 2 * entry.blue - b;
		int32 d = dr * dr + dg * dg + db * db;
		if (d < best) {
			best = d;
			bestIndex = uint8(i);
		}
	}
	return bestIndex;
}

} // namespace

BScreen::BScreen(screen_id id)
    : fID(id)
{ }

const color_map*
BScreen::ColorMap() const
{
	return &kSystemPalette;
}

uint8
BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8) const
{
	return NearestEntry(red, green, blue);
}

uint8
BScreen::IndexForColor(rgb_color color) const
{
	return NearestEntry(color.red, color.green, color.blue);
}

rgb_color
BScreen::ColorForIndex(uint8 index) const
{
	return kSystemPalette.color_list[index];
}

uint8
BScreen::InvertIndex(uint8 index) const
{
	return kSystemPalette.inversion_map[index];
}

const color_map*
system_colors()
{
	return &kSystemPalette;
}
