// The program as a citizen of a real X desktop, under a private Xvfb: the
// window class the desktop entry promises, the interface doubled when the X
// resources say Xft.dpi 192, the primary selection shared with another
// program, and composition text from SDL reaching the focus view.
#include <SDL.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <support/OS.h>

#include "common/Headless.h"
#include "common/ScopedVariable.h"
#include "common/Xvfb.h"
#include "kit/server/sdl/SdlTestSupport.h"

// After the rest: its macros would rename what they declare.
#include <X11/Xlib.h>

namespace {

using sdl_test::CommandOutput;
using sdl_test::RecordingView;
using sdl_test::ShowAndFindXWindow;

constexpr const char* kTitle = "zem desktop test";
constexpr const char* kHelperRole = "ZEM_PRIMARY_HELPER";

std::string
StartupWMClass()
{
	std::ifstream entry(std::string(ZEM_SOURCE_DIR) + "/data/org.peoplezem.PeopleZem.desktop");
	std::string line;
	while (std::getline(entry, line)) {
		if (line.rfind("StartupWMClass=", 0) == 0)
			return line.substr(strlen("StartupWMClass="));
	}
	return "";
}

// Sets the X resources that XOpenDisplay hands every new client; the server
// keeps them, since it never starts over (see XvfbServer).
void
SetXResources(const std::string& resources)
{
	std::string command
	    = "xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER '" + resources + "'";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	EXPECT_NE(CommandOutput("xprop -root RESOURCE_MANAGER").find("STRING"), std::string::npos)
	    << "the X resources did not stay set: " << command;
}

class SdlDesktopTest : public testing::TestWithParam<sdl_test::Backend> {
protected:
	void SetUp() override
	{
		if (getenv(kHelperRole) != nullptr)
			GTEST_SKIP() << "the helper does not run this";
		if (DisplayServer::Default()->IsHeadless())
			GTEST_SKIP() << "this process uses the in-memory screen; run this test alone";
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
	}

	// Connects and shows a 200 x 100 window; false when it never appears.
	void ShowWindow()
	{
		ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK)
		    << DisplayServer::Default()->ErrorText();
		fWindow = new BWindow(BRect(100, 120, 299, 219), kTitle, B_TITLED_WINDOW, 0);
		fView = new RecordingView(fWindow->Bounds());
		fWindow->AddChild(fView);
		fView->MakeFocus(true);
		fWindowId = ShowAndFindXWindow(fWindow, kTitle);
		ASSERT_FALSE(fWindowId.empty()) << "the SDL window never appeared on " << fXvfb.Display();
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			headless::Quit(fWindow);
		// SDL lets go of the X server before the server goes.
		DisplayServer::Default()->Disconnect();
		DisplayServer::Default()->SetScale(0);
	}

	ScopedVariable fBackend { "ZEM_DISPLAY_BACKEND", sdl_test::BackendVariable(GetParam()) };
	TestReaper fReaper { 90, "an SDL desktop test" };
	ScopedVariable fGdk { "GDK_SCALE", nullptr };
	ScopedVariable fQt { "QT_SCALE_FACTOR", nullptr };
	XvfbServer fXvfb;
	BWindow* fWindow = nullptr;
	RecordingView* fView = nullptr;
	std::string fWindowId;
};

TEST_P(SdlDesktopTest, TheWindowClassIsTheDesktopEntrysStartupWMClass)
{
	ShowWindow();
	std::string expected = StartupWMClass();
	ASSERT_EQ(expected, kDisplayAppName) << "the desktop entry names another class";
	std::string wmClass = CommandOutput("xprop -id " + fWindowId + " WM_CLASS");
	// Both the instance name and the class.
	EXPECT_EQ(wmClass, "WM_CLASS(STRING) = \"" + expected + "\", \"" + expected + "\"");
}

TEST_P(SdlDesktopTest, XftDpi192DoublesTheWindowAndHalvesTheClicks)
{
	SetXResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
	ShowWindow();
	EXPECT_EQ(DisplayServer::Default()->Scale(), 2);
	EXPECT_EQ(fWindow->Scale(), 2);
	std::string geometry = CommandOutput("xwininfo -id " + fWindowId + " | grep -E 'Width|Height'");
	EXPECT_NE(geometry.find("Width: 400"), std::string::npos) << geometry;
	EXPECT_NE(geometry.find("Height: 200"), std::string::npos) << geometry;
	std::string command = "xdotool mousemove --window " + fWindowId + " 75 47 click 1";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	BPoint where;
	ASSERT_TRUE(fView->WaitForClick(&where)) << "no MouseDown within 10 s";
	EXPECT_EQ(where, BPoint(37, 23));
}

TEST_P(SdlDesktopTest, WithoutXftDpiTheFactorIsOne)
{
	SetXResources("Xft.antialias:\t1\n");
	ShowWindow();
	EXPECT_EQ(DisplayServer::Default()->Scale(), 1);
	std::string geometry = CommandOutput("xwininfo -id " + fWindowId + " | grep -E 'Width|Height'");
	EXPECT_NE(geometry.find("Width: 200"), std::string::npos) << geometry;
}

// A settings manager as the desktop runs one: it owns the screen's settings
// selection and publishes the list on its window, until it goes.
class SettingsManager {
public:
	explicit SettingsManager(const std::string& list)
	{
		fDisplay = XOpenDisplay(nullptr);
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
		Atom settings = XInternAtom(fDisplay, "_XSETTINGS_SETTINGS", False);
		XChangeProperty(fDisplay, fWindow, settings, settings, 8, PropModeReplace,
		    reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
		std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(fDisplay));
		XSetSelectionOwner(
		    fDisplay, XInternAtom(fDisplay, selection.c_str(), False), fWindow, CurrentTime);
		XSync(fDisplay, False);
	}

	~SettingsManager()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	bool IsRunning() const { return fDisplay != nullptr; }

private:
	Display* fDisplay = nullptr;
	::Window fWindow = 0;
};

// Net/CursorBlink 0 and Gtk/CursorBlinkTimeout 4, least significant byte
// first, as a settings daemon writes them.
std::string
BlinkingOffList()
{
	auto card = [](uint32 value, int size) {
		std::string bytes;
		for (int i = 0; i < size; i++)
			bytes.push_back(char((value >> (8 * i)) & 0xff));
		return bytes;
	};
	auto integer = [&](const std::string& name, uint32 value) {
		std::string padded = name + std::string((4 - name.size() % 4) % 4, '\0');
		return std::string("\0\0", 2) + card(uint32(name.size()), 2) + padded + card(0, 4)
		    + card(value, 4);
	};
	return std::string(4, '\0') + card(1, 4) + card(2, 4) + integer("Net/CursorBlink", 0)
	    + integer("Gtk/CursorBlinkTimeout", 4);
}

// The desktop's wish is read from the X server as the window comes; with
// no manager running, carets blink and stop after ten seconds.
TEST_P(SdlDesktopTest, CaretsFollowTheDesktopsBlinkingSettings)
{
	{
		SettingsManager manager(BlinkingOffList());
		ASSERT_TRUE(manager.IsRunning());
		ShowWindow();
		EXPECT_FALSE(DisplayServer::Default()->Blinking().blinks);
		headless::Quit(fWindow);
		fWindow = nullptr;
	}
	ShowWindow();
	EXPECT_TRUE(DisplayServer::Default()->Blinking().blinks);
	EXPECT_EQ(DisplayServer::Default()->Blinking().timeout, 10000000);
}

// Runs only as the other program: "print" writes what the primary
// selection holds, "set:TEXT" selects TEXT and serves it for a while.
TEST(PrimarySelectionHelper, Run)
{
	const char* role = getenv(kHelperRole);
	if (role == nullptr)
		GTEST_SKIP() << "only run by the primary selection test";
	DisplayServer* server = DisplayServer::Default();
	ASSERT_EQ(server->Connect(), B_OK) << server->ErrorText();
	BWindow* window = new BWindow(BRect(10, 10, 59, 59), "helper", B_TITLED_WINDOW, 0);
	window->Show();
	window->Sync();
	std::string what = role;
	if (what == "print") {
		std::string text;
		server->GetPrimarySelectionText(&text);
		printf("PRIMARY:%s\n", text.c_str());
	} else if (what.rfind("set:", 0) == 0) {
		server->SetPrimarySelectionText(what.substr(4));
		server->Sync();
		printf("READY\n");
		fflush(stdout);
		// The selection lives in its owner: stay until the other side has
		// read it and closed the stream (which poll reports as an error).
		pollfd out = { STDOUT_FILENO, 0, 0 };
		poll(&out, 1, -1);
	}
	fflush(stdout);
	headless::Quit(window);
	server->Disconnect();
}

// Starts this binary as the helper and returns the rest of the line that
// starts with prefix; the helper's stream stays open in *keepOpen when asked.
std::string
RunHelper(const std::string& role, const char* prefix, FILE** keepOpen = nullptr)
{
	char self[PATH_MAX] = {};
	if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
		return "";
	std::string command = std::string(kHelperRole) + "='" + role + "' timeout 30 '" + self
	    + "' --gtest_filter=PrimarySelectionHelper.Run 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return "";
	char line[512];
	std::string found;
	while (fgets(line, sizeof(line), pipe) != nullptr) {
		std::string text = line;
		if (text.rfind(prefix, 0) == 0) {
			found = text.substr(strlen(prefix));
			while (!found.empty() && found.back() == '\n')
				found.pop_back();
			break;
		}
	}
	if (keepOpen != nullptr)
		*keepOpen = pipe;
	else
		pclose(pipe);
	return found;
}

TEST_P(SdlDesktopTest, ThePrimarySelectionCrossesToAnotherProgramAndBack)
{
	ShowWindow();
	DisplayServer* server = DisplayServer::Default();
	ASSERT_EQ(server->SetClipboardText("the clipboard"), B_OK);
	server->SetPrimarySelectionText("selected in People.zem \xC3\xA9");
	server->Sync();
	EXPECT_EQ(RunHelper("print", "PRIMARY:"), "selected in People.zem \xC3\xA9");

	FILE* helper = nullptr;
	ASSERT_EQ(RunHelper("set:selected elsewhere", "READY", &helper), "");
	ASSERT_NE(helper, nullptr);
	std::string text;
	EXPECT_EQ(server->GetPrimarySelectionText(&text), B_OK);
	EXPECT_EQ(text, "selected elsewhere");
	pclose(helper);
	// The clipboard is another thing.
	std::string clipboard;
	EXPECT_EQ(server->GetClipboardText(&clipboard), B_OK);
	EXPECT_EQ(clipboard, "the clipboard");
}

// Composition is handed over as SDL's events, on the SDL back end alone.
class SdlCompositionTest : public SdlDesktopTest { };

// The SDL window of the kit window, found by its title.
uint32
SdlWindowId(const char* title)
{
	for (uint32 id = 1; id < 64; id++) {
		SDL_Window* window = SDL_GetWindowFromID(id);
		if (window != nullptr && strcmp(SDL_GetWindowTitle(window), title) == 0)
			return id;
	}
	return 0;
}

// SDL hands composition to the program as SDL_TEXTEDITING, or, for text
// longer than its event buffer, as SDL_TEXTEDITING_EXT with text the
// program frees.
TEST_P(SdlCompositionTest, CompositionFromSdlReachesTheFocusView)
{
	ShowWindow();
	// The server thread sits idle, waiting, once Sync returned.
	uint32 id = SdlWindowId(kTitle);
	ASSERT_NE(id, 0u);
	SDL_Event editing;
	SDL_zero(editing);
	editing.type = SDL_TEXTEDITING;
	editing.edit.windowID = id;
	strcpy(editing.edit.text, "\xE3\x81\x8B");
	editing.edit.start = 0;
	editing.edit.length = 1;
	ASSERT_EQ(SDL_PushEvent(&editing), 1) << SDL_GetError();
	const std::string longText = "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x8B\xE3\x81\xAA"
	                             "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x8B\xE3\x81\xAA"
	                             "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x8B\xE3\x81\xAA";
	SDL_Event extended;
	SDL_zero(extended);
	extended.type = SDL_TEXTEDITING_EXT;
	extended.editExt.windowID = id;
	extended.editExt.text = SDL_strdup(longText.c_str());
	extended.editExt.start = 0;
	extended.editExt.length = 12;
	ASSERT_EQ(SDL_PushEvent(&extended), 1) << SDL_GetError();
	// Nothing but the server's own requests wakes its thread; it takes what
	// SDL queued before it waits again.
	DisplayServer::Default()->Sync();
	EXPECT_EQ(fView->WaitForComposed(2), (std::vector<std::string> { "\xE3\x81\x8B", longText }));
}

INSTANTIATE_TEST_SUITE_P(Backends, SdlDesktopTest,
    testing::Values(sdl_test::Backend::kXlib, sdl_test::Backend::kSdl), sdl_test::BackendName);
INSTANTIATE_TEST_SUITE_P(
    Backends, SdlCompositionTest, testing::Values(sdl_test::Backend::kSdl), sdl_test::BackendName);

} // namespace
