// A drag-and-drop source of its own on the test's X server, speaking the
// XDND protocol the way a file manager does when files are dropped on a
// window: it owns the XdndSelection, sends XdndEnter, XdndPosition and
// XdndDrop to the target, answers the target's request for the selection
// with the files as text/uri-list and waits for XdndFinished. xdotool
// cannot drop files, so this is how the real drop path of the program is
// reached. Every wait has a deadline.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

namespace e2e {

class XdndSource {
public:
	// display: the X display's name; target: the X id of a top-level
	// window, in decimal.
	XdndSource(std::string display, std::string target);

	// Drops the files at the window's centre; B_OK once the target said it
	// took them, else ErrorText() says where it stopped.
	status_t Drop(const std::vector<std::string>& paths);
	const std::string& ErrorText() const { return fError; }

	// The files as text/uri-list: file URIs with %XX for bytes that need it.
	static std::string UriList(const std::vector<std::string>& paths);

private:
	std::string fDisplay;
	std::string fTarget;
	std::string fError;
};

} // namespace e2e
