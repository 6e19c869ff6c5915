/*
 * Looks up the fixed colour for an interface role and makes lighter or darker shades of any
 * colour. tint_color first brings the tint into range, then passes red, green and blue separately
 * through TintChannel. The role table is constant, so no call affects a later one.
 */
#include <algorithm>
#include <cmath>

#include <interface/InterfaceDefs.h>

namespace {

struct RoleColor {
	color_which which;
	rgb_color color;
};

// One family: a light grey panel, black text, white documents, a blue focus.
constexpr RoleColor kRoleColors[] = {
	{ B_PANEL_BACKGROUND_COLOR, { 216, 216, 216, 255 } },
	{ B_PANEL_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_DOCUMENT_BACKGROUND_COLOR, { 255, 255, 255, 255 } },
	{ B_DOCUMENT_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_CONTROL_BACKGROUND_COLOR, { 245, 245, 245, 255 } },
	{ B_CONTROL_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_CONTROL_BORDER_COLOR, { 99, 97, 99, 255 } },
	{ B_CONTROL_HIGHLIGHT_COLOR, { 115, 120, 184, 255 } },
	{ B_NAVIGATION_BASE_COLOR, { 0, 0, 229, 255 } },
	{ B_NAVIGATION_PULSE_COLOR, { 0, 0, 0, 255 } },
	{ B_MENU_BACKGROUND_COLOR, { 216, 216, 216, 255 } },
	{ B_MENU_SELECTED_BACKGROUND_COLOR, { 115, 120, 184, 255 } },
	{ B_MENU_ITEM_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_MENU_SELECTED_ITEM_TEXT_COLOR, { 255, 255, 255, 255 } },
	{ B_MENU_SELECTED_BORDER_COLOR, { 0, 0, 0, 255 } },
	{ B_WINDOW_TAB_COLOR, { 255, 203, 0, 255 } },
	{ B_WINDOW_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_TOOLTIP_BACKGROUND_COLOR, { 255, 255, 220, 255 } },
	{ B_TOOLTIP_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_SHADOW_COLOR, { 0, 0, 0, 255 } },
	{ B_SHINE_COLOR, { 255, 255, 255, 255 } },
	{ B_SUCCESS_COLOR, { 0, 140, 0, 255 } },
	{ B_FAILURE_COLOR, { 200, 0, 0, 255 } },
};

uint8
TintChannel(uint8 channel, float tint)
{
	// Both formulas give the channel itself at tint 1, so the two halves meet without a jump.
	// Channel 216 at tint 0.59 gives 255 - 39 * 0.59 = 231.99, stored as 232; at 1.147 it gives
	// 216 * 0.853 = 184.25, stored as 184.
	float value = tint <= 1 ? 255 - (255 - channel) * tint : channel * (2 - tint);
	return uint8(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

rgb_color
ui_color(color_which which)
{
	for (const RoleColor& role : kRoleColors)
		if (role.which == which)
			return role.color;
	// A role added to color_which without a row in the table also ends up here.
	return rgb_color { 0, 0, 0, 255 };
}

rgb_color
tint_color(rgb_color color, float tint)
{
	// Clamping would not remove a NaN, and rounding one to an integer has no defined result.
	if (std::isnan(tint))
		return color;
	tint = std::clamp(tint, 0.0f, 2.0f);
	return rgb_color { TintChannel(color.red, tint), TintChannel(color.green, tint),
		TintChannel(color.blue, tint), color.alpha };
}
