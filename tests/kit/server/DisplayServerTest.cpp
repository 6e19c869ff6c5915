// The display server on the in-memory screen: surfaces follow their
// windows, the clipboard goes through, and a missing display is reported
// instead of crashing.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/Window.h>
#include <server/DisplayServer.h>

#include "common/Headless.h"
#include "common/ScopedVariable.h"

namespace {

// Unsets a variable for the scope and puts it back.
class ScopedUnset {
public:
	// Keeps the pointer and not a copy of the name, so the name must outlive the object; the
	// string literals used here do.
	explicit ScopedUnset(const char* name)
	    : fName(name)
	{
		const char* value = getenv(name);
		// Tells a variable that was set to nothing from one that was not set: the first is put
		// back as empty, the second stays unset.
		fHad = value != nullptr;
		// Copied before unsetenv, since the pointer from getenv need not stay valid once the
		// environment changes.
		fValue = fHad ? value : "";
		unsetenv(name);
	}
	~ScopedUnset()
	{
		if (fHad)
			setenv(fName, fValue.c_str(), 1);
	}

private:
	const char* fName;
	bool fHad;
	std::string fValue;
};

TEST(DisplayServerTest, NoDisplayIsAClearError)
{
	ScopedUnset x11("DISPLAY");
	ScopedUnset wayland("WAYLAND_DISPLAY");
	// An object of its own and not DisplayServer::Default(), so the failed connection stays out of
	// the server the headless tests share.
	DisplayServer server;
	EXPECT_EQ(server.Connect(), B_NO_DISPLAY);
	EXPECT_FALSE(server.IsConnected());
	EXPECT_NE(server.ErrorText().find("DISPLAY"), std::string::npos) << server.ErrorText();
	// Asking again is harmless, and the calls of a window do nothing.
	EXPECT_FALSE(server.EnsureConnected());
	server.SetSurfaceVisible(1, true);
	std::string text;
	EXPECT_EQ(server.GetClipboardText(&text), B_NO_DISPLAY);
	server.Sync();
}

// One environment and the texts the error must contain. A null pointer stands for a variable that
// is not set.
struct UnreachableRow {
	const char* x11;
	const char* wayland;
	const char* backend;
	std::vector<std::string> said;
};

// Xlib where DISPLAY is set; SDL where it is not, where X does not answer
// while WAYLAND_DISPLAY is set, and where the user asks for it. Whichever
// tried says which screen did not answer.
TEST(DisplayServerTest, AScreenThatDoesNotAnswerIsNamed)
{
	const std::string noX = "no X server answers at DISPLAY=:9917";
	const std::string noWayland = "no Wayland compositor answers at WAYLAND_DISPLAY=zem-none";
	const UnreachableRow rows[] = {
		{ ":9917", nullptr, nullptr, { noX } },
		{ ":9917", "zem-none", nullptr, { noX, noWayland } },
		{ nullptr, "zem-none", nullptr, { noWayland } },
		{ ":9917", nullptr, "sdl", { noX } },
	};
	for (const UnreachableRow& row : rows) {
		ScopedVariable x11("DISPLAY", row.x11);
		ScopedVariable wayland("WAYLAND_DISPLAY", row.wayland);
		ScopedVariable backend("ZEM_DISPLAY_BACKEND", row.backend);
		// Names the environment in each failure message; the null checks are needed because a
		// std::string cannot be built from a null pointer.
		std::string what = std::string("DISPLAY=") + (row.x11 ? row.x11 : "") + " WAYLAND_DISPLAY="
		    + (row.wayland ? row.wayland : "") + " backend " + (row.backend ? row.backend : "");
		DisplayServer server;
		EXPECT_EQ(server.Connect(), B_NO_DISPLAY) << what;
		EXPECT_FALSE(server.IsConnected()) << what;
		// Looks for each text somewhere in the error, so the wording around it is free. The row
		// with both displays set needs both texts, which shows that the second screen was tried
		// after the first.
		for (const std::string& said : row.said)
			EXPECT_NE(server.ErrorText().find(said), std::string::npos)
			    << what << ": " << server.ErrorText();
	}
}

// Connects the in-memory screen for each test. Unlike HeadlessWindowTest it keeps no list of
// windows, so each test has to quit those it creates.
class DisplayServerHeadlessTest : public testing::Test {
protected:
	void SetUp() override
	{
		fBackend = headless::Start();
		ASSERT_NE(fBackend, nullptr);
	}

	HeadlessBackend* fBackend = nullptr;
	TestReaper fReaper { 60, "a display server test" };
};

TEST_F(DisplayServerHeadlessTest, ConnectingHeadlessTwiceGivesTheSameScreen)
{
	EXPECT_EQ(DisplayServer::Default()->ConnectHeadless(), fBackend);
	EXPECT_TRUE(DisplayServer::Default()->IsHeadless());
	// The real screen cannot replace it.
	EXPECT_EQ(DisplayServer::Default()->Connect(), B_NOT_ALLOWED);
	// The right and bottom edges belong to the rectangle, so this is a screen of 1280 by 1024
	// pixels.
	EXPECT_EQ(DisplayServer::Default()->ScreenFrame(), BRect(0, 0, 1279, 1023));
}

TEST_F(DisplayServerHeadlessTest, ClipboardTextGoesRoundTrip)
{
	DisplayServer* server = DisplayServer::Default();
	// Besides plain text these cover an empty text, a character of three UTF-8 bytes and a text of
	// 70000 bytes, more than a 16-bit length can count.
	const std::string texts[] = { "plain", "", "\xe3\x81\x82 kana", std::string(70000, 'x') };
	for (const std::string& text : texts) {
		ASSERT_EQ(server->SetClipboardText(text), B_OK);
		// Filled beforehand so that the empty text proves something: a call that returned B_OK
		// without writing the result would leave "unchanged" here.
		std::string back = "unchanged";
		ASSERT_EQ(server->GetClipboardText(&back), B_OK);
		EXPECT_EQ(back, text) << "length " << text.size();
	}
}

TEST_F(DisplayServerHeadlessTest, SurfacesFollowTheirWindow)
{
	BWindow* window
	    = new BWindow(BRect(30, 40, 129, 89), "first title", B_TITLED_WINDOW, B_NOT_RESIZABLE);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	// Kept in a variable because the surface is still asked for after the window has been
	// destroyed.
	int32 surface = headless::Surface(window);
	ASSERT_NE(surface, 0);
	SurfaceLayout layout = fBackend->Layout(surface);
	EXPECT_EQ(layout.frame, BRect(30, 40, 129, 89));
	EXPECT_EQ(layout.title, "first title");
	EXPECT_EQ(layout.look, SurfaceLook::Titled);
	EXPECT_FALSE(layout.resizable);
	EXPECT_TRUE(fBackend->IsVisible(surface));

	// Four changes under one lock, then one flush: the surface must show the result of them all,
	// whether or not they reach it one by one.
	window->Lock();
	window->SetTitle("*first title");
	window->MoveTo(10, 20);
	window->ResizeTo(149, 49);
	window->Hide();
	window->Unlock();
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_EQ(fBackend->SurfaceTitle(surface), "*first title");
	// ResizeTo takes the distance between the edges, not the number of pixels: 10 + 149 = 159 and
	// 20 + 49 = 69.
	EXPECT_EQ(fBackend->SurfaceFrame(surface), BRect(10, 20, 159, 69));
	EXPECT_FALSE(fBackend->IsVisible(surface));

	window->Lock();
	window->Show();
	window->Activate();
	window->Unlock();
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_TRUE(fBackend->IsVisible(surface));
	EXPECT_EQ(fBackend->ActiveSurface(), surface);
	headless::Quit(window);
	// The window is gone and cannot be flushed any more, so the server itself is synced before the
	// surface is looked for.
	DisplayServer::Default()->Sync();
	EXPECT_FALSE(fBackend->HasSurface(surface));
}

TEST_F(DisplayServerHeadlessTest, WindowTypesChooseTheSurfaceLook)
{
	struct Case {
		window_type type;
		SurfaceLook look;
	} cases[] = {
		{ B_TITLED_WINDOW, SurfaceLook::Titled },
		{ B_MODAL_WINDOW, SurfaceLook::Modal },
		{ B_FLOATING_WINDOW, SurfaceLook::Floating },
		{ B_BORDERED_WINDOW, SurfaceLook::Popup },
	};
	for (const Case& c : cases) {
		// The flag is the same for each type, so the closable check below shows that it reaches
		// the surface whatever the look.
		BWindow* window = new BWindow(BRect(0, 0, 9, 9), "look", c.type, B_NOT_CLOSABLE);
		window->Show();
		ASSERT_EQ(headless::Flush(window), B_OK);
		SurfaceLayout layout = fBackend->Layout(headless::Surface(window));
		EXPECT_EQ(layout.look, c.look) << "type " << c.type;
		EXPECT_FALSE(layout.closable) << "type " << c.type;
		headless::Quit(window);
	}
}

TEST_F(DisplayServerHeadlessTest, MovingFromTheDisplayUpdatesTheFrame)
{
	BWindow* window = new BWindow(BRect(0, 0, 49, 49), "moved", B_TITLED_WINDOW, 0);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	// The move comes from the display's side here. The window must take over the new corner and
	// keep its size: 300 + 49 = 349 and 400 + 49 = 449.
	fBackend->InjectMove(headless::Surface(window), BPoint(300, 400));
	ASSERT_EQ(headless::Flush(window), B_OK);
	window->Lock();
	EXPECT_EQ(window->Frame(), BRect(300, 400, 349, 449));
	window->Unlock();
	headless::Quit(window);
}

TEST_F(DisplayServerHeadlessTest, ActivationReachesTheWindow)
{
	BWindow* window = new BWindow(BRect(0, 0, 49, 49), "active", B_TITLED_WINDOW, 0);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	// Only the display's event changes the state; the flush lets the window's thread handle it
	// before IsActive is read. Both directions are tested, so a state that is set but not cleared
	// would show.
	fBackend->InjectActivated(headless::Surface(window), true);
	ASSERT_EQ(headless::Flush(window), B_OK);
	window->Lock();
	EXPECT_TRUE(window->IsActive());
	window->Unlock();
	fBackend->InjectActivated(headless::Surface(window), false);
	ASSERT_EQ(headless::Flush(window), B_OK);
	window->Lock();
	EXPECT_FALSE(window->IsActive());
	window->Unlock();
	headless::Quit(window);
}

} // namespace
