// The real program on a private X server, driven by real X input through
// xdotool: a scratch home shared with the program, the program started in
// it and stopped after the test, windows found by title, clicks, drags and
// keys, and what a window shows read back. Every step waits until the
// program has handled it (see ProcessActivity), so the next step never
// races the last one, and every wait has a deadline. Where a control sits
// comes from the program's own layout code (see ProgramLayout).
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include <support/Point.h>
#include <support/Rect.h>

#include "ProgramLayout.h"
#include "XDisplayLink.h"
#include "XWindowImage.h"
#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "common/Wait.h"
#include "common/Xvfb.h"

namespace e2e {

// A command's standard output without its trailing line ends.
std::string Output(const std::string& command);

// The raw value of an extended attribute of the file; empty when missing.
std::string ReadXattr(const std::string& path, const std::string& name);

BPoint Centre(BRect rect);

class EndToEndFixture : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	std::string Home() const { return fScratch.Home(); }
	std::string ConfigFolder() const { return fScratch.Config(); }
	std::string RuntimeFolder() const { return fScratch.Runtime(); }
	std::string StateHome() const { return fScratch.State(); }

	// Starts the program with these words; its output goes to a log, or its
	// standard output to outputFd when one is given.
	void Start(const std::vector<std::string>& words, int outputFd = -1);
	// NAME=value of the test's own variables a started program must share:
	// a sanitizer build reports by the test's rules (its suppressions) and
	// draws with the fonts the test lays its windows out with.
	static std::vector<std::string> SharedVariables();
	// True once the program has ended by itself, successfully.
	bool WaitForExit();
	void Stop();
	std::string ProgramLog() const;

	// Waits until the program has handled everything sent to it so far and
	// what that set off, and sleeps; true at once when it is not running.
	bool WaitForIdle();
	// What the test sees, for a failure message: the shown windows, the
	// program's threads and its log.
	std::string Describe();

	// The X id of the shown window whose whole title matches the regular
	// expression, waited for; empty when none showed.
	std::string FindWindow(const std::string& title);
	// Every shown window whose title matches, at this moment.
	std::vector<std::string> FindWindows(const std::string& title);
	std::string Title(const std::string& window);
	// The window the window belongs to as xprop reads its WM_TRANSIENT_FOR,
	// in decimal; empty when it belongs to none.
	std::string TransientFor(const std::string& window);
	// Each shown window that belongs to another (alerts, panels).
	std::vector<std::string> TransientWindows();
	bool WaitForTitle(const std::string& window, const std::string& title);
	WindowGeometry Geometry(const std::string& window);

	// Each of these returns once the program has handled the input.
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
	// Opens the menu under a title of a person window's menu bar by a
	// click and clicks its item with this label.
	void ChooseMenuItem(const std::string& window, int title, const std::string& item);
	// Clicks an item of an open menu.
	void ClickMenuItem(const std::string& menu, const MenuLayout& layout, const std::string& item);
	XWindowImage Capture(const std::string& window);

	// The layout of person windows as the program has them now, checked
	// against the size of the shown window.
	PersonWindowLayout PersonLayout(const std::string& window);
	// Clicks into the text box of the field in the given row (0 the name),
	// at its right end so that typing appends, and types.
	void TypeIntoRow(const std::string& window, int row, const std::string& text);
	// Saves a person window whose person is new: Ctrl+S, then Return in the
	// save panel, which proposes a name.
	void SaveNewPerson(const std::string& window);

	std::string Attributes(const std::string& path);

	XvfbServer fXvfb;
	XDisplayLink fX;
	ScratchHome fScratch { "e2e" };
	std::string fProgram;
	pid_t fPid = -1;
	TestReaper fReaper { 110, "the end-to-end test" };
};

} // namespace e2e
