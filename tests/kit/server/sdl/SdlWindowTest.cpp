// The real screen under a private Xvfb, on each back end: a window gets a
// click sent by the X server (xdotool) at the right point, and a caret's
// blink, presented from the window's own thread, reaches the server as the
// caret's pixels alone.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>

#include "common/Headless.h"
#include "common/ScopedVariable.h"
#include "common/Wait.h"
#include "common/Xvfb.h"
#include "kit/server/sdl/SdlTestSupport.h"

// Last: the X library's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr const char* kTitle = "zem sdl click test";

class SdlWindowTest : public testing::TestWithParam<sdl_test::Backend> {
protected:
	void SetUp() override
	{
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		fWindow = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		fView = new sdl_test::RecordingView(fWindow->Bounds());
		fWindow->AddChild(fView);
		fWindowId = sdl_test::ShowAndFindXWindow(fWindow, kTitle);
		ASSERT_FALSE(fWindowId.empty()) << "the SDL window never appeared on " << fXvfb.Display();
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			headless::Quit(fWindow);
		// SDL lets go of the X server before the server goes.
		DisplayServer::Default()->Disconnect();
	}

	ScopedVariable fBackend { "ZEM_DISPLAY_BACKEND", sdl_test::BackendVariable(GetParam()) };
	TestReaper fReaper { 90, "an SDL window test" };
	XvfbServer fXvfb;
	BWindow* fWindow = nullptr;
	sdl_test::RecordingView* fView = nullptr;
	std::string fWindowId;
};

TEST_P(SdlWindowTest, ARealClickReachesMouseDownAtThePoint)
{
	std::string command = "xdotool mousemove --window " + fWindowId + " 37 23 click 1";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where)) << "no MouseDown within 10 s";
	EXPECT_EQ(where, BPoint(37, 23));
}

TEST_P(SdlWindowTest, TypedKeysReachTheFocusView)
{
	std::string click = "xdotool mousemove --window " + fWindowId + " 10 10 click 1";
	ASSERT_EQ(system(click.c_str()), 0);
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where));
	std::string type = "xdotool type --window " + fWindowId + " --delay 20 'ab'";
	ASSERT_EQ(system(type.c_str()), 0);
	EXPECT_EQ(fView->WaitForText(2), "ab");
}

// The window's pixels as the X server shows them, 0x00RRGGBB, rows packed.
std::vector<uint32>
ServerPixels(const std::string& windowId)
{
	std::vector<uint32> pixels;
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		return pixels;
	Window window = Window(std::strtoul(windowId.c_str(), nullptr, 0));
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, window, &attributes) != 0) {
		XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
		    unsigned(attributes.height), AllPlanes, ZPixmap);
		for (int y = 0; image != nullptr && y < image->height; y++)
			for (int x = 0; x < image->width; x++)
				pixels.push_back(uint32(XGetPixel(image, x, y)) & 0xffffff);
		if (image != nullptr)
			XDestroyImage(image);
	}
	XCloseDisplay(display);
	return pixels;
}

TEST_P(SdlWindowTest, ABlinkReachesTheServerAsTheCaretAlone)
{
	constexpr int32 kWidth = 200;
	ASSERT_TRUE(fWindow->Lock());
	auto* control = new BTextControl(BRect(10, 10, 189, 30), "field", "Name", "Jane Doe", nullptr);
	fView->AddChild(control);
	control->SetDivider(40);
	BTextView* text = control->TextView();
	text->MakeFocus(true);
	text->Select(4, 4);
	float height = 0;
	BPoint top = text->PointAt(4, &height);
	for (BView* view = text; view != nullptr; view = view->Parent())
		top = view->ConvertToParent(top);
	BRect caret(std::floor(top.x) - 1, top.y, std::floor(top.x) + 1, top.y + height - 1);
	fWindow->Unlock();
	// The field is on the server once the pixel under its label is no
	// longer the view's red.
	std::vector<uint32> shown;
	ASSERT_TRUE(WaitUntil([&] {
		shown = ServerPixels(fWindowId);
		return shown.size() == size_t(kWidth) * 100 && shown[size_t(20) * kWidth + 20] != 0xc81e1e;
	}));

	auto blink = [&] {
		ASSERT_TRUE(fWindow->Lock());
		text->Pulse();
		fWindow->Unlock();
	};
	blink();
	std::vector<uint32> blinked;
	ASSERT_TRUE(WaitUntil([&] {
		blinked = ServerPixels(fWindowId);
		return blinked.size() == shown.size() && blinked != shown;
	})) << "the blink never reached the X server";
	for (int32 y = 0; y < 100; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			if (blinked[size_t(y) * kWidth + x] != shown[size_t(y) * kWidth + x]) {
				EXPECT_TRUE(caret.Contains(BPoint(x, y))) << "pixel " << x << "," << y;
			}
		}
	}
	blink();
	EXPECT_TRUE(WaitUntil([&] { return ServerPixels(fWindowId) == shown; }))
	    << "the second blink did not restore the field on the X server";
}

// Another client's window covers ours and goes: the X server keeps no copy
// of what was under it, so the pixels come back only if the back end
// paints them again from the buffer last presented. The kit's window is
// not asked to draw.
TEST_P(SdlWindowTest, AnUncoveredWindowShowsWhatWasPresentedAgain)
{
	constexpr int32 kWidth = 200;
	std::vector<uint32> shown;
	ASSERT_TRUE(WaitUntil([&] {
		shown = ServerPixels(fWindowId);
		return shown.size() == size_t(kWidth) * 100 && shown[size_t(50) * kWidth + 100] == 0xc81e1e;
	})) << "the window was never painted";

	Display* display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	Window ours = Window(std::strtoul(fWindowId.c_str(), nullptr, 0));
	Window root = DefaultRootWindow(display);
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(display, ours, root, 0, 0, &x, &y, &child);
	XSetWindowAttributes attributes;
	attributes.override_redirect = True;
	attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
	Window cover = XCreateWindow(display, root, x, y, kWidth, 100, 0, CopyFromParent, InputOutput,
	    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
	XMapRaised(display, cover);
	XSync(display, False);
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<uint32> covered = ServerPixels(fWindowId);
		return covered.size() == shown.size() && covered[size_t(50) * kWidth + 100] == 0;
	})) << "the cover never showed";
	XDestroyWindow(display, cover);
	XSync(display, False);
	XCloseDisplay(display);
	EXPECT_TRUE(WaitUntil([&] { return ServerPixels(fWindowId) == shown; }))
	    << "the uncovered window was not painted again";
}

// A pop-up shown and then left alone is drawn. Without a window manager
// the screen tells a pop-up nothing when it maps it, so the first frame
// must not wait for any event or message to reach the window.
TEST_P(SdlWindowTest, APopUpLeftAloneAfterShowIsDrawn)
{
	constexpr const char* kPopupTitle = "zem popup test";
	BWindow* popup
	    = new BWindow(BRect(340, 120, 439, 169), kPopupTitle, B_BORDERED_WINDOW, B_AVOID_FOCUS);
	popup->AddChild(new sdl_test::RecordingView(popup->Bounds()));
	popup->Show();
	std::string found = sdl_test::CommandOutput(
	    "timeout 20 xdotool search --sync --name '" + std::string(kPopupTitle) + "' 2>/dev/null");
	std::string id = found.substr(0, found.find('\n'));
	ASSERT_FALSE(id.empty()) << "the pop-up never appeared";
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<uint32> pixels = ServerPixels(id);
		return pixels.size() == size_t(100) * 50 && pixels[size_t(25) * 100 + 50] == 0xc81e1e;
	})) << "the pop-up was never drawn";
	headless::Quit(popup);
}

// The screen opened again and again, each time with a window that closes at
// once: a wake-up SDL aimed at it as it went (answered BadWindow by the X
// server, and read only when the screen closes) must not end the program,
// the first time or after a reopening. Under load this ended it before.
TEST(SdlReopenTest, WindowsMayCloseWhileTheScreenIsWokenAfterReopening)
{
	TestReaper reaper(90, "reopening the SDL screen");
	for (int round = 0; round < 5; round++) {
		XvfbServer xvfb;
		if (xvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << xvfb.ErrorText();
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		BWindow* window = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		auto* view = new sdl_test::RecordingView(window->Bounds());
		window->AddChild(view);
		view->MakeFocus(true);
		ASSERT_FALSE(sdl_test::ShowAndFindXWindow(window, kTitle).empty());
		headless::Quit(window);
		DisplayServer::Default()->Disconnect();
	}
}

// Alt pressed on a real keyboard reaches the menu bar as the modifiers'
// change: the titles' letters are underlined on the X server until it is
// let go.
TEST_P(SdlWindowTest, HoldingAltOnTheKeyboardUnderlinesTheMenuLetters)
{
	ASSERT_TRUE(fWindow->Lock());
	auto* bar = new BMenuBar(BRect(0, 0, 199, 19), "bar");
	bar->AddItem(new BMenu("File"));
	bar->AddItem(new BMenu("Edit"));
	fView->AddChild(bar);
	fWindow->Unlock();
	std::string click = "xdotool mousemove --window " + fWindowId + " 10 60 click 1";
	ASSERT_EQ(system(click.c_str()), 0);
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where));
	// The bar is drawn once no pixel of its row is the view's red.
	std::vector<uint32> plain;
	ASSERT_TRUE(WaitUntil([&] {
		plain = ServerPixels(fWindowId);
		return plain.size() == size_t(200) * 100 && plain[size_t(10) * 200 + 150] != 0xc81e1e;
	}));
	auto barDiffers = [&](const std::vector<uint32>& pixels) {
		for (size_t at = 0; at < size_t(200) * 20; at++) {
			if (pixels[at] != plain[at])
				return true;
		}
		return false;
	};
	std::string down = "xdotool keydown --window " + fWindowId + " Alt_L";
	ASSERT_EQ(system(down.c_str()), 0);
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<uint32> pixels = ServerPixels(fWindowId);
		return pixels.size() == plain.size() && barDiffers(pixels);
	})) << "holding Alt underlined nothing";
	std::string up = "xdotool keyup --window " + fWindowId + " Alt_L";
	ASSERT_EQ(system(up.c_str()), 0);
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<uint32> pixels = ServerPixels(fWindowId);
		return pixels.size() == plain.size() && !barDiffers(pixels);
	})) << "letting go of Alt left the lines";
}

INSTANTIATE_TEST_SUITE_P(Backends, SdlWindowTest,
    testing::Values(sdl_test::Backend::kXlib, sdl_test::Backend::kSdl), sdl_test::BackendName);

} // namespace
