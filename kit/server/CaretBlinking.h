// How text carets blink, as the desktop asks.
#pragma once

#include <support/SupportDefs.h>

struct CaretBlinking {
	bool blinks = true;
	// After this long without input a caret stops blinking, shown, as the
	// desktop's own toolkits do; 0 blinks for ever.
	bigtime_t timeout = 10000000;

	bool operator==(const CaretBlinking&) const = default;
};
