// What X key events mean in the platform's terms, without an X server: the
// raw key codes (the same USB usages the SDL back end reports), the bytes
// of keys that type no text, and the modifier bits with their sides.
#include <gtest/gtest.h>
#include <vector>

#include <server/XKeyTable.h>
#include <server/XModifierState.h>
#include <support/KeyCodes.h>

// After the rest: its macros (None) would rename what they declare.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

// Checks, with tables of rows, how X key events are translated; no display is opened, as the
// functions take plain numbers. A key code gives a raw key, a keysym gives a byte or a function
// key number, and XModifierState combines the modifier keys it has seen with the state mask of an
// event. The first two are plain lookups, but the modifier state remembers what Track told it, so
// the order of its calls matters.
struct RawKeyRow {
	const char* key;
	uint32 keycode;
	int32 raw;
};

// X key codes as the servers on Linux give them (evdev + 8), and the usage
// SDL's scancode names for the same key.
constexpr RawKeyRow kRawKeys[] = {
	{ "Escape", 9, 41 },
	{ "1", 10, 30 },
	{ "0", 19, 39 },
	{ "BackSpace", 22, 42 },
	{ "Tab", 23, 43 },
	{ "Q", 24, 20 },
	{ "Return", 36, 40 },
	{ "Control_L", 37, 224 },
	{ "A", 38, 4 },
	{ "grave", 49, 53 },
	{ "Shift_L", 50, 225 },
	{ "Z", 52, 29 },
	{ "M", 58, 16 },
	{ "slash", 61, 56 },
	{ "Shift_R", 62, 229 },
	{ "Alt_L", 64, 226 },
	{ "space", 65, 44 },
	{ "F1", 67, 58 },
	{ "F10", 76, 67 },
	{ "KP_7", 79, 95 },
	{ "KP_0", 90, 98 },
	{ "less (102nd key)", 94, 100 },
	{ "F11", 95, 68 },
	{ "F12", 96, 69 },
	{ "KP_Enter", 104, 88 },
	{ "Control_R", 105, 228 },
	{ "Alt_R", 108, 230 },
	{ "Home", 110, 74 },
	{ "Up", 111, 82 },
	{ "Prior", 112, 75 },
	{ "Left", 113, 80 },
	{ "Right", 114, 79 },
	{ "End", 115, 77 },
	{ "Down", 116, 81 },
	{ "Next", 117, 78 },
	{ "Insert", 118, 73 },
	{ "Delete", 119, 76 },
	{ "Pause", 127, 72 },
	{ "Super_L", 133, 227 },
	{ "Menu", 135, 101 },
	{ "below the table", 7, 0 },
	{ "past the table", 300, 0 },
};

// The two numberings do not run in parallel, so each key needs its own entry: A is 38 and gives 4,
// while Return is 36 and gives 40. Codes outside the table, such as 7 and 300, must give 0.
TEST(XKeyTableTest, KeyCodesBecomeTheUsagesSdlReports)
{
	for (const RawKeyRow& row : kRawKeys)
		EXPECT_EQ(XKeyTable::RawKey(row.keycode), row.raw) << row.key << " (" << row.keycode << ")";
}

// A byte of 0 means that the key has none, as for letters, the space and F13.
struct ByteRow {
	const char* key;
	unsigned long keysym;
	uint8 byte;
};

constexpr ByteRow kBytes[] = {
	{ "BackSpace", XK_BackSpace, B_BACKSPACE },
	{ "Return", XK_Return, B_ENTER },
	{ "KP_Enter", XK_KP_Enter, B_ENTER },
	{ "Tab", XK_Tab, B_TAB },
	{ "Shift+Tab", XK_ISO_Left_Tab, B_TAB },
	{ "Escape", XK_Escape, B_ESCAPE },
	{ "Left", XK_Left, B_LEFT_ARROW },
	{ "KP_Up (Num Lock off)", XK_KP_Up, B_UP_ARROW },
	{ "Delete", XK_Delete, B_DELETE },
	{ "KP_Delete", XK_KP_Delete, B_DELETE },
	{ "Home", XK_Home, B_HOME },
	{ "End", XK_End, B_END },
	{ "Prior", XK_Prior, B_PAGE_UP },
	{ "Next", XK_Next, B_PAGE_DOWN },
	{ "Insert", XK_Insert, B_INSERT },
	{ "F1", XK_F1, B_FUNCTION_KEY },
	{ "F12", XK_F12, B_FUNCTION_KEY },
	{ "F13", XK_F13, 0 },
	{ "a", XK_a, 0 },
	{ "KP_7 (Num Lock on)", XK_KP_7, 0 },
	{ "space", XK_space, 0 },
};

TEST(XKeyTableTest, KeysThatTypeNoTextHaveTheirBytes)
{
	for (const ByteRow& row : kBytes)
		EXPECT_EQ(XKeyTable::KeyByte(row.keysym), row.byte) << row.key;
	// F1 and F12 share the byte B_FUNCTION_KEY, so this second lookup tells them apart. It gives 0
	// for any other key tried here, F13 included.
	EXPECT_EQ(XKeyTable::FunctionKey(XK_F1), B_F1_KEY);
	EXPECT_EQ(XKeyTable::FunctionKey(XK_F12), B_F12_KEY);
	EXPECT_EQ(XKeyTable::FunctionKey(XK_F13), 0);
	EXPECT_EQ(XKeyTable::FunctionKey(XK_a), 0);
}

// The keys tracked as held, the state mask of an event, and the modifiers expected from the two
// together.
struct ModifierRow {
	const char* what;
	std::vector<unsigned long> held;
	uint32 state;
	uint32 modifiers;
};

TEST(XModifierStateTest, SidesComeFromTheKeysAndTheStateHasTheLastWord)
{
	constexpr uint32 kLeftShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	constexpr uint32 kRightShift = B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	// A Ctrl key counts as both command and control, so each side sets four bits.
	constexpr uint32 kLeftCtrl
	    = B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
	constexpr uint32 kRightCtrl
	    = B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY;
	// The mask decides whether a modifier is on, and the held keys decide its side. With ShiftMask
	// and no key seen the left side is assumed; with XK_Shift_L seen but an empty mask the result
	// is 0. A held AltGr keeps Mod1Mask from counting as the option key.
	const ModifierRow rows[] = {
		{ "nothing", {}, 0, 0 },
		{ "left shift", { XK_Shift_L }, ShiftMask, kLeftShift },
		{ "right shift", { XK_Shift_R }, ShiftMask, kRightShift },
		{ "both shifts", { XK_Shift_L, XK_Shift_R }, ShiftMask, kLeftShift | kRightShift },
		{ "shift held before the focus came", {}, ShiftMask, kLeftShift },
		{ "shift seen but released elsewhere", { XK_Shift_L }, 0, 0 },
		{ "right ctrl", { XK_Control_R }, ControlMask, kRightCtrl },
		{ "left ctrl from the state", {}, ControlMask, kLeftCtrl },
		{ "right alt", { XK_Alt_R }, Mod1Mask, B_OPTION_KEY | B_RIGHT_OPTION_KEY },
		{ "meta is alt", { XK_Meta_L }, Mod1Mask, B_OPTION_KEY | B_LEFT_OPTION_KEY },
		{ "AltGr is no alt", { XK_ISO_Level3_Shift }, Mod5Mask, 0 },
		{ "AltGr with the alt bit", { XK_ISO_Level3_Shift }, Mod1Mask, 0 },
		{ "caps and num lock", {}, LockMask | Mod2Mask, B_CAPS_LOCK | B_NUM_LOCK },
		{ "ctrl+shift", { XK_Control_L, XK_Shift_R }, ControlMask | ShiftMask,
		    kLeftCtrl | kRightShift },
	};
	for (const ModifierRow& row : rows) {
		// A new object for each row, as keys held in one row would otherwise carry over into the
		// next.
		XModifierState state;
		for (unsigned long keysym : row.held)
			state.Track(keysym, true);
		EXPECT_EQ(state.Modifiers(row.state), row.modifiers) << row.what;
	}
}

TEST(XModifierStateTest, AReleasedKeyLeavesTheHeldSet)
{
	XModifierState state;
	EXPECT_TRUE(XModifierState::IsModifier(XK_Shift_L));
	EXPECT_FALSE(XModifierState::IsModifier(XK_a));
	// Caps Lock is not tracked as a held key; its bit comes from LockMask in the state.
	EXPECT_FALSE(XModifierState::IsModifier(XK_Caps_Lock));
	state.Track(XK_Alt_L, true);
	state.Track(XK_Shift_L, true);
	// HeldModifiers goes by the tracked keys even when the mask is 0, where Modifiers would report
	// no shift. That suits a moment when the mask does not yet include the latest key.
	EXPECT_EQ(state.HeldModifiers(0),
	    uint32(B_OPTION_KEY | B_LEFT_OPTION_KEY | B_SHIFT_KEY | B_LEFT_SHIFT_KEY));
	state.Track(XK_Alt_L, false);
	// With Alt released only the shift bits remain, and LockMask adds caps lock, which no tracked
	// key could supply.
	EXPECT_EQ(state.HeldModifiers(LockMask), uint32(B_SHIFT_KEY | B_LEFT_SHIFT_KEY | B_CAPS_LOCK));
	state.Track(XK_ISO_Level3_Shift, true);
	EXPECT_TRUE(state.HoldsLevel3());
	// Forgets the keys still down, here the left shift and AltGr, without a release for either.
	state.Clear();
	EXPECT_EQ(state.HeldModifiers(0), 0u);
	EXPECT_FALSE(state.HoldsLevel3());
}

} // namespace
