/*
 * Keeps one bit for each modifier key seen going down and combines these with an event's X state
 * into the platform's bits. Track maintains the set, HeldModifiers translates it and adds the
 * locks, and Modifiers then corrects that result against the state. The locks are read from the
 * state alone and are never tracked as keys.
 */
#include <X11/X.h>
#include <X11/keysym.h>

#include <server/XModifierState.h>
#include <support/KeyCodes.h>

namespace {

// The lock that Num Lock sets on every common layout.
constexpr uint32 kNumLockMask = Mod2Mask;

} // namespace

// The Super keys have bits, so IsModifier recognises them, but HeldModifiers turns them into no
// platform bit.
uint32
XModifierState::_Bit(unsigned long keysym)
{
	switch (keysym) {
	case XK_Shift_L:
		return kLeftShift;
	case XK_Shift_R:
		return kRightShift;
	case XK_Control_L:
		return kLeftControl;
	case XK_Control_R:
		return kRightControl;
	case XK_Alt_L:
	case XK_Meta_L:
		return kLeftAlt;
	case XK_Alt_R:
	case XK_Meta_R:
		return kRightAlt;
	case XK_ISO_Level3_Shift:
	case XK_Mode_switch:
		return kLevel3;
	case XK_Super_L:
		return kLeftSuper;
	case XK_Super_R:
		return kRightSuper;
	default:
		return 0;
	}
}

bool
XModifierState::IsModifier(unsigned long keysym)
{
	return _Bit(keysym) != 0;
}

void
XModifierState::Track(unsigned long keysym, bool down)
{
	uint32 bit = _Bit(keysym);
	// Each side has its own bit, so releasing the left Shift leaves a held right one. An unknown
	// symbol has bit 0 and changes nothing.
	fHeld = down ? fHeld | bit : fHeld & ~bit;
}

uint32
XModifierState::_Locks(uint32 state)
{
	uint32 modifiers = 0;
	if (state & LockMask)
		modifiers |= B_CAPS_LOCK;
	if (state & kNumLockMask)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}

uint32
XModifierState::HeldModifiers(uint32 state) const
{
	uint32 modifiers = _Locks(state);
	if (fHeld & kLeftShift)
		modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if (fHeld & kRightShift)
		modifiers |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	// Ctrl is the command key, as on every Linux desktop.
	if (fHeld & kLeftControl)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
	if (fHeld & kRightControl)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY;
	if (fHeld & kLeftAlt)
		modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	if (fHeld & kRightAlt)
		modifiers |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
	return modifiers;
}

uint32
XModifierState::Modifiers(uint32 state) const
{
	// With the left Shift tracked but ShiftMask clear, the Shift bits are removed; with ShiftMask
	// set and neither side tracked, the left is assumed. fHeld itself is not corrected.
	uint32 modifiers = HeldModifiers(state);
	// The state is the server's word; keys we saw go down only add sides.
	if (!(state & ShiftMask))
		modifiers &= ~uint32(B_SHIFT_KEY | B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY);
	else if (!(modifiers & B_SHIFT_KEY))
		modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	// Command and Control are set and cleared together, so testing B_CONTROL_KEY below answers for
	// both.
	constexpr uint32 kControlBits = B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY
	    | B_LEFT_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY;
	if (!(state & ControlMask))
		modifiers &= ~kControlBits;
	else if (!(modifiers & B_CONTROL_KEY))
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
	// Mod1 during AltGr adds no Option key by guesswork, but an Alt key tracked as held keeps its
	// bits.
	constexpr uint32 kAltBits = B_OPTION_KEY | B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY;
	if (!(state & Mod1Mask))
		modifiers &= ~kAltBits;
	else if (!(modifiers & B_OPTION_KEY) && !HoldsLevel3())
		modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	return modifiers;
}
