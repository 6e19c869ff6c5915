// The screen as the kits see it: its 256-colour system palette and the
// look-ups between colours and palette indices. It knows nothing of windows,
// displays or their sizes.
#pragma once

#include <support/GraphicsDefs.h>

class BScreen {
public:
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);

	// Only the main screen exists.
	bool IsValid() const { return fID == B_MAIN_SCREEN_ID; }
	screen_id ID() const { return fID; }

	// The palette of every screen; built once, read-only, safe from any thread.
	const color_map* ColorMap() const;

	// The palette entry nearest by red, green and blue (alpha is ignored). The
	// transparent index 255 is never the answer.
	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
	uint8 IndexForColor(rgb_color color) const;
	rgb_color ColorForIndex(uint8 index) const;
	// The entry nearest to the index's colour turned negative; 255 stays 255.
	uint8 InvertIndex(uint8 index) const;

private:
	screen_id fID;
};

// The system palette without a BScreen.
const color_map* system_colors();
