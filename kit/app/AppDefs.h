// The platform's own message codes.
#pragma once

#include <support/SupportDefs.h>

enum : uint32 {
	B_QUIT_REQUESTED = FourCC("_QRQ"),
	B_ABOUT_REQUESTED = FourCC("_ABR"),
	B_READY_TO_RUN = FourCC("_RTR"),
	B_ARGV_RECEIVED = FourCC("_ARG"),
	B_REFS_RECEIVED = FourCC("RRCV"),
	// A later start of a single-launch application handed over no words.
	B_SILENT_RELAUNCH = FourCC("AREL"),
	B_SAVE_REQUESTED = FourCC("SAVE"),
	B_CANCEL = FourCC("_CNC"),
	B_CUT = FourCC("CCUT"),
	B_COPY = FourCC("COPY"),
	B_PASTE = FourCC("PSTE"),
	B_SELECT_ALL = FourCC("SALL"),
	B_UNDO = FourCC("UNDO"),
	B_PULSE = FourCC("_PUL"),
	B_KEY_DOWN = FourCC("_KYD"),
	B_KEY_UP = FourCC("_KYU"),
	B_MOUSE_DOWN = FourCC("_MDN"),
	B_MOUSE_UP = FourCC("_MUP"),
	B_MOUSE_MOVED = FourCC("_MMV"),
	B_MOUSE_WHEEL_CHANGED = FourCC("_MWC"),
	B_WINDOW_ACTIVATED = FourCC("_ACT"),
	B_WINDOW_RESIZED = FourCC("_WRS"),
	B_WINDOW_MOVED = FourCC("_WMV"),
	B_VIEW_RESIZED = FourCC("_VRS"),
	B_MODIFIERS_CHANGED = FourCC("_MCH"),
	B_INPUT_METHOD_EVENT = FourCC("_IME"),
	B_CLIPBOARD_CHANGED = FourCC("CLCH"),
	B_MESSAGE_NOT_UNDERSTOOD = FourCC("_MNU"),
	B_NO_REPLY = FourCC("NONE"),
	B_REPLY = FourCC("RPLY"),
	B_SIMPLE_DATA = FourCC("DATA"),
	B_SET_PROPERTY = FourCC("PSET"),
	B_GET_PROPERTY = FourCC("PGET"),
	// Internal: a looper's request to end its loop.
	B_QUIT_LOOP = FourCC("_QLP"),
};

// Launch flags of an application record.
enum : uint32 {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};
