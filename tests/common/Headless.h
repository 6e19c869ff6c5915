// Helpers for tests that run windows on the in-memory screen: start it,
// wait until a window has handled its queue and its pixels are on the
// screen, read pixels, save a picture, and quit windows.
#pragma once

#include <string>

#include <server/HeadlessBackend.h>
#include <support/SupportDefs.h>

#include "common/TestReaper.h"
#include "common/Wait.h"

class BMessenger;
class BWindow;

namespace headless {

// Connects the in-memory screen once per process; fails the test (and
// returns null) when the real screen is connected already.
HeadlessBackend* Start();

// The screen's token for the window.
int32 Surface(const BWindow* window);

// Waits until the window handled everything posted so far, drew, and the
// screen holds the result.
status_t Flush(BWindow* window);

// A presented pixel (0xAARRGGBB) of the window.
uint32 Pixel(const BWindow* window, int32 x, int32 y);

// Saves what the screen shows of the window as PNG.
status_t SavePNG(const BWindow* window, const std::string& path);

// Quits a window from the test's thread. Only for a window that cannot
// quit by itself meanwhile (locking it by pointer would touch it after it
// has gone); any other is quit through its messenger.
void Quit(BWindow* window);
// Quits the window if it still lives, whatever it does meanwhile.
void Quit(const BMessenger& window);

} // namespace headless
