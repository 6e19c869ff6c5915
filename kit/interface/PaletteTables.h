// The system palette's colour map, made by PaletteMaker when the program is
// built (see MakePaletteTables.cpp). The 6-bit inverse table stays out of
// the program: its 256 kilobytes would be mapped for the few colours a
// start looks up, and BScreen finds those by searching the 255 entries.
#pragma once

#include <support/GraphicsDefs.h>

extern const color_map kSystemPalette;
