/*
 * Waits for the window's drawing, then writes its picture as a PNG into the screenshots folder,
 * which it makes first.
 */
#include "ControlsTestSupport.h"

#include <sys/stat.h>

namespace controls_test {

void
SaveScreenshot(BWindow* window, const char* name)
{
	std::string folder = std::string(ZEM_BINARY_DIR) + "/screenshots";
	mkdir(folder.c_str(), 0777);
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_EQ(headless::SavePNG(window, ScreenshotPath(name)), B_OK) << name;
}

} // namespace controls_test
