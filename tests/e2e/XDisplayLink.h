// The test's own connection to its X server: a round trip that returns once
// the server has handled every request sent before it (the input a finished
// xdotool sent, the windows the program asked for), and what the server
// shows: the mapped top-level windows with their titles and frames. It
// sends no input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <support/SupportDefs.h>

typedef struct _XDisplay Display;

namespace e2e {

struct WindowGeometry {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

struct ShownWindow {
	// The X id in decimal, as xdotool takes it.
	std::string id;
	std::string title;
	WindowGeometry frame;
};

class XDisplayLink {
public:
	XDisplayLink() = default;
	~XDisplayLink();

	XDisplayLink(const XDisplayLink&) = delete;
	XDisplayLink& operator=(const XDisplayLink&) = delete;

	status_t Open(const std::string& display);
	void Close();

	void Sync();
	// Every mapped window below the root, bottom first.
	std::vector<ShownWindow> VisibleWindows();
	// Empty when the window has gone or is not mapped.
	std::string Title(const std::string& id);
	// False when the window has gone or is not shown.
	bool Geometry(const std::string& id, WindowGeometry* geometry);

	// A window of the test's own, shown with this title: another program
	// the user turned to. Its id; it goes with the connection.
	std::string ShowOwnWindow(const std::string& title, WindowGeometry frame);
	// The X server's time now, as a launcher puts it into a startup id.
	unsigned long ServerTime();
	// A window manager names itself before it reads its settings and
	// theme, and a window mapped in between may never show. It takes the
	// windows already shown last, as it begins its work: a window of ours
	// shown before the manager starts, and waited for until the manager
	// has taken it (WM_STATE set), tells that it works. The window goes
	// then.
	void ShowProbeWindow();
	bool WaitUntilProbeIsManaged();
	// From the call on, the startup notification messages sent to the root
	// window are collected; StartupMessages gives those complete so far.
	void WatchStartupMessages();
	std::vector<std::string> StartupMessages();

private:
	unsigned long fProbe = 0;

	Display* fDisplay = nullptr;
	unsigned long fOwnWindow = 0;
	// Startup notification bytes per sending window, until their NUL.
	std::vector<std::pair<unsigned long, std::string>> fPartial;
	std::vector<std::string> fStartupMessages;
};

} // namespace e2e
