// Which modifier keys are held, in the platform's bits with their sides, as
// X key events tell it: the events name the key symbol (Shift_L, Alt_R...)
// and carry the state before them, which knows no sides. AltGr (the
// layout's third level) types characters and is no Alt. It knows nothing
// of the X connection.
#pragma once

#include <support/SupportDefs.h>

class XModifierState {
public:
	// Whether keysym is one of the modifier keys followed here.
	static bool IsModifier(unsigned long keysym);

	// A modifier key went down or up.
	void Track(unsigned long keysym, bool down);
	// Forgets every key held, as when the keyboard went to another window
	// and the releases went with it.
	void Clear() { fHeld = 0; }

	// The platform's modifier bits for an event whose X state (ShiftMask,
	// ControlMask, Mod1Mask, LockMask, Mod2Mask...) is state: the sides
	// from the keys held, a side guessed where the state knows a modifier
	// whose key went down elsewhere.
	uint32 Modifiers(uint32 state) const;
	// The bits of the keys held alone, with the locks of state: right
	// after a modifier key's own event, whose state is that before it.
	uint32 HeldModifiers(uint32 state) const;
	// Whether AltGr is held.
	bool HoldsLevel3() const { return (fHeld & kLevel3) != 0; }

private:
	enum : uint32 {
		kLeftShift = 1 << 0,
		kRightShift = 1 << 1,
		kLeftControl = 1 << 2,
		kRightControl = 1 << 3,
		kLeftAlt = 1 << 4,
		kRightAlt = 1 << 5,
		kLevel3 = 1 << 6,
		kLeftSuper = 1 << 7,
		kRightSuper = 1 << 8,
	};

	static uint32 _Bit(unsigned long keysym);
	static uint32 _Locks(uint32 state);

	uint32 fHeld = 0;
};
