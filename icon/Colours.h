// The colours of the person icon and of the bevels around the icon views.
#pragma once

#include <support/GraphicsDefs.h>

// The three colours a person starts with; the second shade is a colour of
// its own, not derived from the first.
constexpr rgb_color kDefaultSkinColour = { 255, 203, 0, 255 };
constexpr rgb_color kDefaultShadedColour = { 255, 101, 0, 255 };
constexpr rgb_color kDefaultDBShadedColour = { 206, 48, 0, 255 };

constexpr rgb_color kWhite = { 255, 255, 255, 255 };
constexpr rgb_color kBlack = { 0, 0, 0, 255 };
constexpr rgb_color kNiceBlue = { 156, 158, 247, 255 };

// Bevel greys: the outer top and left line, the inner one, the bottom and
// right line.
constexpr rgb_color kTopLine = { 189, 190, 189, 255 };
constexpr rgb_color kNextLine = { 99, 97, 99, 255 };
constexpr rgb_color kBottomLine = { 222, 219, 222, 255 };
