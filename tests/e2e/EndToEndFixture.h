// The real program on a private X server, driven by real X input through
// xdotool: a scratch home, settings, cache and runtime folder per test, the
// program started in it and stopped after the test, windows found by title,
// clicks, drags and keys, and what a window shows read back. Where a control
// sits is worked out from the program's layout rules and the kit's own
// measurement of texts in this process, which uses the same fonts.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include <support/OS.h>
#include <support/Point.h>
#include <support/Rect.h>

#include "XWindowImage.h"
#include "common/Headless.h"
#include "common/Xvfb.h"

namespace e2e {

// A command's standard output without its trailing line ends.
std::string Output(const std::string& command);

// Polls until the condition holds; false after the timeout.
bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 10000000);

struct WindowGeometry {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

// A menu as the kit lays it out: labels in order, null for a separator.
typedef std::vector<const char*> MenuLabels;

// The frame of an item in a menu bar (row) or in an open menu (column),
// in the coordinates of the bar or of the menu's window.
BRect MenuBarItemFrame(const MenuLabels& titles, int index);
BRect MenuItemFrame(const MenuLabels& items, int index);

// The raw value of an extended attribute of the file; empty when missing.
std::string ReadXattr(const std::string& path, const std::string& name);

class EndToEndFixture : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	std::string Home() const { return fRoot + "/home"; }
	std::string ConfigFolder() const { return fRoot + "/config"; }

	// Starts the program with these words; its output goes to a log, or its
	// standard output to outputFd when one is given.
	void Start(const std::vector<std::string>& words, int outputFd = -1);
	// True once the program has ended by itself, successfully.
	bool WaitForExit(bigtime_t timeout = 10000000);
	void Stop();
	std::string ProgramLog() const;

	// The X id of the shown window with exactly this title (a regular
	// expression), waited for up to the timeout.
	std::string FindWindow(const std::string& title, int seconds = 10);
	// Every shown window with exactly this title, at this moment.
	std::vector<std::string> FindWindows(const std::string& title);
	bool WaitForTitle(const std::string& window, const std::string& title);
	WindowGeometry Geometry(const std::string& window);

	void Click(const std::string& window, BPoint where);
	// Presses at the first point, moves through the others and releases at
	// the last, one X motion event each; points may lie outside the window.
	void Drag(const std::string& window, const std::vector<BPoint>& points);
	// Real key presses for the window. Without a window manager nobody
	// hands the focus back once another window hides, so the test does
	// what a window manager would; the pointer rests in the window's
	// bottom-left margin, which holds nothing.
	void Key(const std::string& window, const std::string& keys);
	void Xdo(const std::string& arguments);

	// Clicks where a menu opens (a title of a menu bar, a pop-up field) and
	// returns the window of the menu, whose title is the menu's name.
	std::string OpenMenu(const std::string& window, BPoint where, const std::string& menu);
	// Opens a menu of a person window's menu bar by a click on its title
	// and clicks one of its items.
	void ChooseMenuItem(const std::string& window, const MenuLabels& titles, int title,
	    const MenuLabels& items, int item);
	// Clicks an item of an open menu.
	void ClickMenuItem(const std::string& menu, const MenuLabels& items, int item);
	XWindowImage Capture(const std::string& window);

	// Person windows: the content below the menu bar is kViewHeight high
	// with every field shown; the label column W follows from the width.
	static constexpr int kViewHeight = 380;
	int PersonViewTop(const std::string& window);
	int PersonLabelColumn(const std::string& window);
	// Clicks into the text box of the field in the given row (0 the name),
	// at its right end so that typing appends, and types.
	void TypeIntoRow(const std::string& window, int row, const std::string& text);
	// Saves a person window whose person is new: Ctrl+S, then Return in the
	// save panel, which proposes a name.
	void SaveNewPerson(const std::string& window);

	std::string Attributes(const std::string& path);

	XvfbServer fXvfb;
	std::string fProgram;
	std::string fRoot;
	pid_t fPid = -1;
	TestReaper fReaper { 120, "the end-to-end test" };
};

} // namespace e2e
