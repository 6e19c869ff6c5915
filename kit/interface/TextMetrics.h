// Where a line of text sits in a box: the controls share one rule, so a
// label, a field and a menu field in one row put their baselines alike.
#pragma once

#include <cmath>

#include <interface/Font.h>
#include <support/Rect.h>

// The pixels a line of the font needs: ascent plus descent, rounded up.
inline float
LineHeight(const font_height& height)
{
	return std::ceil(height.ascent + height.descent);
}

// The baseline of a line centred vertically in box (whole pixels; an odd
// pixel left over goes below the text).
inline float
CenteredBaseline(BRect box, const font_height& height)
{
	float top = box.top + std::floor((box.Height() + 1 - LineHeight(height)) / 2);
	return top + std::ceil(height.ascent);
}
