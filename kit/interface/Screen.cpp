#include <interface/PaletteTables.h>
#include <interface/Screen.h>

BScreen::BScreen(screen_id id)
    : fID(id)
{ }

const color_map*
BScreen::ColorMap() const
{
	return &kSystemPalette.map;
}

uint8
BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8) const
{
	return PaletteLookup(kSystemPalette.inverse.data(), red, green, blue);
}

uint8
BScreen::IndexForColor(rgb_color color) const
{
	return PaletteLookup(kSystemPalette.inverse.data(), color.red, color.green, color.blue);
}

rgb_color
BScreen::ColorForIndex(uint8 index) const
{
	return kSystemPalette.map.color_list[index];
}

uint8
BScreen::InvertIndex(uint8 index) const
{
	return kSystemPalette.map.inversion_map[index];
}

const color_map*
system_colors()
{
	return &kSystemPalette.map;
}
