// The whole factor by which a high-density screen wants the interface drawn,
// from what the desktop tells its programs: GDK_SCALE, then
// QT_SCALE_FACTOR, then the X resource Xft.dpi (96 dots per inch being 1).
// A fraction becomes the next whole factor from three quarters on, so 1.5
// stays 1 (the window still fits) and 1.75 becomes 2. It knows nothing of
// windows; the display server applies the factor.
#pragma once

#include <string>

#include <support/Rect.h>
#include <support/SupportDefs.h>

constexpr int32 kMaxDisplayScale = 3;

// The screen pixels a rectangle of logical pixels covers, edges inclusive.
inline BRect
ScaledRect(BRect rect, int32 scale)
{
	if (scale == 1)
		return rect;
	float s = float(scale);
	return BRect(rect.left * s, rect.top * s, (rect.right + 1) * s - 1, (rect.bottom + 1) * s - 1);
}

// The factor for a number such as "2" or "1.75"; 0 when the text is none.
int32 DisplayScaleForFactor(const char* text);
// The factor for the Xft.dpi line of an X resource string
// ("Xft.dpi:\t192\n..."); 0 when there is no such line.
int32 DisplayScaleForResources(const char* resources);
// The factor the environment asks for; 0 when it says nothing.
int32 DisplayScaleFromEnvironment();
// The X resources of the server DISPLAY names, read through the X
// library SDL uses; empty when there is none.
std::string XResourceString();
// Whether the X resources may be asked: only when the display is X's.
enum class XResources { kIgnore, kAsk };
// The environment first, then the X resources; 1 when neither says.
int32 DetectDisplayScale(XResources resources);
