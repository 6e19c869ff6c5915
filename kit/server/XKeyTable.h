// What an X key event means in the platform's terms: the raw key code of
// the key's place on the keyboard (the USB usage the SDL back end reports
// as its scancode, so both back ends give the same codes), the byte of a
// key that types no text, and the function key's number. It knows nothing
// of the X connection; the keyboard's layout reaches it as key symbols.
#pragma once

#include <support/SupportDefs.h>

class XKeyTable {
public:
	// The raw key code of an X key code (an evdev code plus 8, as the X
	// servers on Linux number keys); 0 for a key it does not know.
	static int32 RawKey(uint32 keycode);
	// The byte of a key symbol that types no text (B_ENTER, B_LEFT_ARROW,
	// B_FUNCTION_KEY...), or 0 for one that does.
	static uint8 KeyByte(unsigned long keysym);
	// B_F1_KEY... for F1 to F12; 0 for any other symbol.
	static int32 FunctionKey(unsigned long keysym);
};
