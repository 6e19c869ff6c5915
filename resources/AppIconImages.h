// The application's icon as true-colour images: the built-in 32 and 16
// pixel art, scaled by a whole factor with nearest neighbour so the pixel
// art stays crisp, the larger art whenever it divides the size. Desktop
// files get them as PNG files; windows show them to the window manager.
#pragma once

#include <vector>

#include <server/DisplayBackend.h>

class AppIconImages {
public:
	// The sizes installed for the desktop.
	static constexpr int32 kInstalledSizes[] = { 16, 32, 48, 64, 128, 256 };
	// The sizes every window carries: a window manager scales from these.
	static constexpr int32 kWindowSizes[] = { 16, 32, 48, 64 };

	// The icon at side x side pixels, empty when no built-in art scales to
	// that side by a whole factor or the art is missing.
	static IconImage Image(int32 side);
	// The sizes that could be made, in the order asked.
	static std::vector<IconImage> Images(const std::vector<int32>& sides);
};
