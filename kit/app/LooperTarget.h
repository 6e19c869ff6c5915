// Where a message for a looper goes when it names no handler of its own.
#pragma once

#include <support/SupportDefs.h>

enum class LooperTarget : uint8 {
	// The looper itself.
	kLooper,
	// The looper's preferred handler, or the looper while it has none.
	kPreferredHandler,
};
