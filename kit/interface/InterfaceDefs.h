// The interface colours and tints shared by every control: the light grey
// panel look of the whole kit. Key codes and modifier bits are below it, in
// the support kit, since the display back ends deliver them.
#pragma once

#include <support/GraphicsDefs.h>
#include <support/KeyCodes.h>

enum color_which {
	B_PANEL_BACKGROUND_COLOR = 1,
	B_PANEL_TEXT_COLOR,
	B_DOCUMENT_BACKGROUND_COLOR,
	B_DOCUMENT_TEXT_COLOR,
	B_CONTROL_BACKGROUND_COLOR,
	B_CONTROL_TEXT_COLOR,
	B_CONTROL_BORDER_COLOR,
	B_CONTROL_HIGHLIGHT_COLOR,
	B_NAVIGATION_BASE_COLOR,
	B_NAVIGATION_PULSE_COLOR,
	B_MENU_BACKGROUND_COLOR,
	B_MENU_SELECTED_BACKGROUND_COLOR,
	B_MENU_ITEM_TEXT_COLOR,
	B_MENU_SELECTED_ITEM_TEXT_COLOR,
	B_MENU_SELECTED_BORDER_COLOR,
	B_WINDOW_TAB_COLOR,
	B_WINDOW_TEXT_COLOR,
	B_TOOLTIP_BACKGROUND_COLOR,
	B_TOOLTIP_TEXT_COLOR,
	B_SHADOW_COLOR,
	B_SHINE_COLOR,
	B_SUCCESS_COLOR,
	B_FAILURE_COLOR,
};

// The colour for a role; an unknown role gives black.
rgb_color ui_color(color_which which);

// Tints: below 1 lightens towards white, above 1 darkens towards black.
constexpr float B_LIGHTEN_MAX_TINT = 0.0f;
constexpr float B_LIGHTEN_2_TINT = 0.385f;
constexpr float B_LIGHTEN_1_TINT = 0.590f;
constexpr float B_NO_TINT = 1.0f;
constexpr float B_DARKEN_1_TINT = 1.147f;
constexpr float B_DARKEN_2_TINT = 1.295f;
constexpr float B_DARKEN_3_TINT = 1.407f;
constexpr float B_DARKEN_4_TINT = 1.555f;
constexpr float B_DARKEN_MAX_TINT = 2.0f;
constexpr float B_DISABLED_LABEL_TINT = B_DARKEN_3_TINT;
constexpr float B_HIGHLIGHT_BACKGROUND_TINT = B_DARKEN_2_TINT;
constexpr float B_DISABLED_MARK_TINT = B_LIGHTEN_2_TINT;

// Tint 0 gives white, 1 the colour, 2 black, linearly between; outside
// 0..2 is clamped. Alpha is kept.
rgb_color tint_color(rgb_color color, float tint);

// Alt with a letter, a digit or a sign (and no Ctrl): a key for the menus,
// never text to type.
constexpr bool
IsMenuAccessKey(char byte, uint32 modifiers)
{
	return (modifiers & B_OPTION_KEY) != 0 && (modifiers & B_COMMAND_KEY) == 0 && byte > ' '
	    && byte < 0x7f;
}
