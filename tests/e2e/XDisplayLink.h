// The test's own connection to its X server: a round trip that returns once
// the server has handled every request sent before it (the input a finished
// xdotool sent, the windows the program asked for), and what the server
// shows: the mapped top-level windows with their titles and frames. It
// sends no input.
#pragma once

#include <string>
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

private:
	Display* fDisplay = nullptr;
};

} // namespace e2e
