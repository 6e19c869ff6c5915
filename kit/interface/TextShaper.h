// Shapes one run of text (one font, one direction, one script) with
// HarfBuzz: kerning, ligatures, joining forms and mark placement. The run
// is a slice of the whole line, so its neighbours still give context.
// Positions are in 1/64 pixel at the scale the font was set to. This class
// shapes; choosing fonts and ordering runs is the caller's.
#pragma once

#include <vector>

#include <support/SupportDefs.h>

struct hb_font_t;

class TextShaper {
public:
	struct Glyph {
		uint32 index = 0;
		// The code point index where the glyph's cluster starts.
		int32 cluster = 0;
		int32 advance = 0;
		int32 xOffset = 0;
		int32 yOffset = 0;
	};

	enum class Direction { kLeftToRight, kRightToLeft };

	// Glyphs of codePoints[start, end) in visual order; script is an ISO
	// 15924 tag as HarfBuzz spells it (0 lets HarfBuzz guess).
	static std::vector<Glyph> Shape(hb_font_t* font, const std::vector<uint32>& codePoints,
	    int32 start, int32 end, Direction direction, uint32 script);
};
