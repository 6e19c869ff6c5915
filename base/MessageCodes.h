// The program's own message codes: consecutive values from 'mNEW' upward.
// 'mNEu' and 'mNEv' belong to the run but are never sent.
#pragma once

#include <iterator>

#include <app/AppDefs.h>
#include <support/SupportDefs.h>

// Each value is an offset from 'mNEW', so the last character tells the code: W is 0x57, and offset
// 8 gives 0x5F, which is "_". Moving an offset changes the code that stored and sent messages
// carry.
enum : uint32 {
	kMsgNewPerson = FourCC("mNEW"),
	kMsgSave = kMsgNewPerson + 1,
	kMsgSaveAs = kMsgNewPerson + 2,
	kMsgRevert = kMsgNewPerson + 3,
	kMsgUndo = kMsgNewPerson + 4,
	kMsgSelectAll = kMsgNewPerson + 5,
	kMsgGroupChosen = kMsgNewPerson + 6,
	kMsgFieldChanged = kMsgNewPerson + 7,
	// Plus the field index 0-13: Enter pressed in that field.
	kMsgFieldBase = kMsgNewPerson + 8,
	// Fourteen field codes fill the offsets 8 to 21, which is why the next code starts at 22. A
	// fifteenth field would run into kMsgLanguageChosen.
	kMsgFieldLast = kMsgFieldBase + 13,
	kMsgLanguageChosen = kMsgNewPerson + 22,
	kMsgShowPreferences = kMsgNewPerson + 23,
	kMsgNamesFromLanguage = kMsgNewPerson + 24,
	kMsgNamesFromMime = kMsgNewPerson + 25,
	kMsgTranslate = kMsgNewPerson + 26,
	kMsgPrefOK = kMsgNewPerson + 27,
	kMsgPrefCancel = kMsgNewPerson + 28,
	kMsgColourMe = kMsgNewPerson + 29,
	kMsgUnused1 = kMsgNewPerson + 30,
	kMsgUnused2 = kMsgNewPerson + 31,
	kMsgUpdatePreviousIcons = kMsgNewPerson + 32,
	kMsgPaletteChanged = kMsgNewPerson + 33,
	kMsgShadingToggled = kMsgNewPerson + 34,
	kMsgColourOK = kMsgNewPerson + 35,
	kMsgColourCancel = kMsgNewPerson + 36,
	kMsgColourApplied = kMsgNewPerson + 37,
	kMsgColourClosed = kMsgNewPerson + 38,
	kMsgCreateLanguageFolder = kMsgNewPerson + 39,
};

// The code of the field whose Enter message it is, or -1.
constexpr int32
FieldIndexOfMessage(uint32 what)
{
	// Both bounds are tested before the subtraction, because an unsigned code below the base would
	// wrap to a huge number. kMsgFieldBase + 3 gives 3, while kMsgLanguageChosen, one past the
	// last field, gives -1.
	return what >= kMsgFieldBase && what <= kMsgFieldLast ? int32(what - kMsgFieldBase) : -1;
}

namespace message_codes_check {

// The four characters are what stored and sent messages carry.
static_assert(kMsgNewPerson == 0x6D4E4557);
static_assert(kMsgFieldBase == FourCC("mNE_") && kMsgFieldLast == FourCC("mNEl"));
static_assert(kMsgLanguageChosen == FourCC("mNEm") && kMsgColourMe == FourCC("mNEt"));
static_assert(kMsgUnused1 == FourCC("mNEu") && kMsgUnused2 == FourCC("mNEv"));
static_assert(kMsgUpdatePreviousIcons == FourCC("mNEw"));
static_assert(kMsgColourApplied == FourCC("mNE|"));
// Offset 39 is 0x57 + 0x27 = 0x7E, the last printable ASCII character; a code after it could no
// longer be written as four readable characters.
static_assert(kMsgCreateLanguageFolder == FourCC("mNE~"));

// The comparison below covers just the codes listed here, so a platform code that the program
// begins to handle has to be added to be checked.
inline constexpr uint32 kPlatformCodes[] = {
	B_QUIT_REQUESTED,
	B_ABOUT_REQUESTED,
	B_READY_TO_RUN,
	B_ARGV_RECEIVED,
	B_REFS_RECEIVED,
	B_SAVE_REQUESTED,
	B_CANCEL,
	B_CUT,
	B_COPY,
	B_PASTE,
	B_SELECT_ALL,
	B_UNDO,
	B_PULSE,
	B_KEY_DOWN,
	B_KEY_UP,
	B_MOUSE_DOWN,
	B_MOUSE_UP,
	B_MOUSE_MOVED,
	B_MOUSE_WHEEL_CHANGED,
	B_WINDOW_ACTIVATED,
	B_WINDOW_RESIZED,
	B_WINDOW_MOVED,
	B_VIEW_RESIZED,
	B_MODIFIERS_CHANGED,
	B_INPUT_METHOD_EVENT,
	B_CLIPBOARD_CHANGED,
	B_MESSAGE_NOT_UNDERSTOOD,
	B_NO_REPLY,
	B_REPLY,
	B_SIMPLE_DATA,
	B_SET_PROPERTY,
	B_GET_PROPERTY,
	B_QUIT_LOOP,
};

// The position in this list is the offset from kMsgNewPerson, so the order matters. A new code
// goes into the enum and at the same place here, otherwise the checks do not see it.
inline constexpr uint32 kOwnCodes[] = {
	kMsgNewPerson,
	kMsgSave,
	kMsgSaveAs,
	kMsgRevert,
	kMsgUndo,
	kMsgSelectAll,
	kMsgGroupChosen,
	kMsgFieldChanged,
	kMsgFieldBase + 0,
	kMsgFieldBase + 1,
	kMsgFieldBase + 2,
	kMsgFieldBase + 3,
	kMsgFieldBase + 4,
	kMsgFieldBase + 5,
	kMsgFieldBase + 6,
	kMsgFieldBase + 7,
	kMsgFieldBase + 8,
	kMsgFieldBase + 9,
	kMsgFieldBase + 10,
	kMsgFieldBase + 11,
	kMsgFieldBase + 12,
	kMsgFieldLast,
	kMsgLanguageChosen,
	kMsgShowPreferences,
	kMsgNamesFromLanguage,
	kMsgNamesFromMime,
	kMsgTranslate,
	kMsgPrefOK,
	kMsgPrefCancel,
	kMsgColourMe,
	kMsgUnused1,
	kMsgUnused2,
	kMsgUpdatePreviousIcons,
	kMsgPaletteChanged,
	kMsgShadingToggled,
	kMsgColourOK,
	kMsgColourCancel,
	kMsgColourApplied,
	kMsgColourClosed,
	kMsgCreateLanguageFolder,
};

constexpr bool
OwnCodesAreARun()
{
	for (uint32 index = 0; index < std::size(kOwnCodes); index++) {
		// Entry 22, for example, has to be kMsgNewPerson + 22; a code left out or swapped shifts
		// the entries and stops the build.
		if (kOwnCodes[index] != kMsgNewPerson + index)
			return false;
	}
	return true;
}

// Compares each own code with each listed platform code while compiling, so the check costs
// nothing when the program runs.
constexpr bool
PlatformCodesDiffer()
{
	for (uint32 own : kOwnCodes) {
		for (uint32 platform : kPlatformCodes) {
			if (own == platform)
				return false;
		}
	}
	return true;
}

// A run of consecutive values is also free of repeats.
static_assert(OwnCodesAreARun(), "the own codes must rise by one from kMsgNewPerson");
static_assert(PlatformCodesDiffer(), "an own code equals a platform code");

} // namespace message_codes_check
