// The system palette's tables, made by PaletteMaker when the program is
// built (see MakePaletteTables.cpp).
#pragma once

#include <interface/PaletteMaker.h>

extern const PaletteTables kSystemPalette;
