// The shared faces of the controls: bevels, button faces, frames, boxes,
// arrows and highlights in one light grey family, drawn through a Painter
// in view coordinates. ControlLook draws shapes only; labels, layout and
// state belong to the controls that call it. Every routine leaves the
// painter's colours, pen and mode as it found them.
#pragma once

#include <support/GraphicsDefs.h>
#include <support/Rect.h>

class Painter;

// The bevel greys.
constexpr rgb_color kLookTopLine = { 189, 190, 189, 255 };
constexpr rgb_color kLookNextLine = { 99, 97, 99, 255 };
constexpr rgb_color kLookBottomLine = { 222, 219, 222, 255 };
constexpr rgb_color kLookWhite = { 255, 255, 255, 255 };
constexpr rgb_color kLookPanel = { 216, 216, 216, 255 };

enum class ArrowDirection { Left, Right, Up, Down };

class ControlLook {
public:
	// Flags for the state of what is drawn.
	enum : uint32 {
		kNormal = 0,
		kDisabled = 0x01,
		kPressed = 0x02,
		kFocused = 0x04,
		kDefault = 0x08,
		kChecked = 0x10,
	};

	// Two-pixel bevels; each returns the rectangle inside them.
	// Raised: white and kLookBottomLine lit (top, left), kLookNextLine and
	// kLookTopLine shaded (bottom, right).
	static BRect DrawRaisedBevel(Painter& painter, BRect frame);
	// Sunken: kLookTopLine over kLookNextLine on the top and left, white
	// over the panel grey on the bottom and right.
	static BRect DrawSunkenBevel(Painter& painter, BRect frame);

	// A push button: a dark border, a default ring (kDefault, one more
	// pixel outside), a raised or (kPressed) sunken face. Returns the label
	// area.
	static BRect DrawButton(Painter& painter, BRect frame, uint32 flags);
	// A text field's sunken frame over a white (grey when disabled) field,
	// the inner line in the focus colour when kFocused. Returns the text area.
	static BRect DrawTextFieldFrame(Painter& painter, BRect frame, uint32 flags);
	// A check box's box, with its tick when kChecked.
	static void DrawCheckBox(Painter& painter, BRect box, uint32 flags);
	// A menu field's button with its down arrow at the right. Returns the
	// label area left of the arrow.
	static BRect DrawMenuFieldButton(Painter& painter, BRect frame, uint32 flags);
	// The selected menu item's background.
	static void DrawMenuItemHighlight(Painter& painter, BRect frame);
	// Scroll bar parts.
	static void DrawScrollArrow(
	    Painter& painter, BRect frame, ArrowDirection direction, uint32 flags);
	static void DrawScrollThumb(Painter& painter, BRect frame, uint32 flags);
	static void DrawScrollTrack(Painter& painter, BRect frame, uint32 flags);
	// An etched group frame; the top edge is left open from gapLeft to
	// gapRight (view x) for the label. An empty gap closes the frame.
	static void DrawGroupFrame(Painter& painter, BRect frame, float gapLeft, float gapRight);
	// A filled triangle pointing in direction, centred in frame.
	static void DrawArrow(Painter& painter, BRect frame, ArrowDirection direction, rgb_color color);
};
