#include <X11/keysym.h>
#include <iterator>

#include <server/XKeyTable.h>
#include <support/KeyCodes.h>

namespace {

// X servers on Linux number keys as the kernel's input layer does, plus 8.
constexpr uint32 kEvdevOffset = 8;

// The USB usage of each evdev code from 0 on; 0 where there is none.
constexpr uint8 kUsageOfEvdev[] = {
	0, 41, 30, 31, 32, 33, 34, 35, 36, 37, // 0: -, Esc, 1..8
	38, 39, 45, 46, 42, 43, 20, 26, 8, 21, // 10: 9, 0, -, =, BackSpace, Tab, Q, W, E, R
	23, 28, 24, 12, 18, 19, 47, 48, 40, 224, // 20: T, Y, U, I, O, P, [, ], Return, Ctrl_L
	4, 22, 7, 9, 10, 11, 13, 14, 15, 51, // 30: A, S, D, F, G, H, J, K, L, ;
	52, 53, 225, 49, 29, 27, 6, 25, 5, 17, // 40: ', `, Shift_L, \, Z, X, C, V, B, N
	16, 54, 55, 56, 229, 85, 226, 44, 57,
	58, // 50: M, ",", ., /, Shift_R, KP*, Alt_L, Space, Caps, F1
	59, 60, 61, 62, 63, 64, 65, 66, 67, 83, // 60: F2..F10, Num_Lock
	71, 95, 96, 97, 86, 92, 93, 94, 87,
	89, // 70: Scroll, KP7, KP8, KP9, KP-, KP4, KP5, KP6, KP+, KP1
	90, 91, 98, 99, 0, 0, 100, 68, 69, 0, // 80: KP2, KP3, KP0, KP., -, -, 102nd, F11, F12, -
	0, 0, 0, 0, 0, 0, 88, 228, 84, 70, // 90: -, ..., KP_Enter, Ctrl_R, KP/, Print
	230, 0, 74, 82, 75, 80, 79, 77, 81,
	78, // 100: Alt_R, -, Home, Up, Prior, Left, Right, End, Down, Next
	73, 76, 0, 127, 129, 128, 0, 103, 0,
	72, // 110: Insert, Delete, -, Mute, Vol-, Vol+, -, KP=, -, Pause
	0, 0, 0, 0, 0, 227, 231, 101, // 120: -, ..., Super_L, Super_R, Menu
};

} // namespace

int32
XKeyTable::RawKey(uint32 keycode)
{
	if (keycode < kEvdevOffset || keycode - kEvdevOffset >= std::size(kUsageOfEvdev))
		return 0;
	return kUsageOfEvdev[keycode - kEvdevOffset];
}

uint8
XKeyTable::KeyByte(unsigned long keysym)
{
	switch (keysym) {
	case XK_BackSpace:
		return B_BACKSPACE;
	case XK_Return:
	case XK_KP_Enter:
		return B_ENTER;
	case XK_Tab:
	case XK_ISO_Left_Tab:
	case XK_KP_Tab:
		return B_TAB;
	case XK_Escape:
		return B_ESCAPE;
	case XK_Left:
	case XK_KP_Left:
		return B_LEFT_ARROW;
	case XK_Right:
	case XK_KP_Right:
		return B_RIGHT_ARROW;
	case XK_Up:
	case XK_KP_Up:
		return B_UP_ARROW;
	case XK_Down:
	case XK_KP_Down:
		return B_DOWN_ARROW;
	case XK_Insert:
	case XK_KP_Insert:
		return B_INSERT;
	case XK_Delete:
	case XK_KP_Delete:
		return B_DELETE;
	case XK_Home:
	case XK_KP_Home:
		return B_HOME;
	case XK_End:
	case XK_KP_End:
		return B_END;
	case XK_Prior:
	case XK_KP_Prior:
		return B_PAGE_UP;
	case XK_Next:
	case XK_KP_Next:
		return B_PAGE_DOWN;
	default:
		break;
	}
	return FunctionKey(keysym) != 0 ? B_FUNCTION_KEY : 0;
}

int32
XKeyTable::FunctionKey(unsigned long keysym)
{
	return keysym >= XK_F1 && keysym <= XK_F12 ? B_F1_KEY + int32(keysym - XK_F1) : 0;
}
