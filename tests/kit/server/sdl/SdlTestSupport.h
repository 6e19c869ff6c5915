// Helpers of the tests on a real X server: the output of a command, and a
// kit window shown through SDL and found again on the X server by its title.
#pragma once

#include "DisplayServer.h"
#include "Window.h"

#include <cstdio>
#include <string>

namespace sdl_test
{

// What the command wrote to standard output, without the last line break.
inline std::string
CommandOutput(const std::string& command)
{
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return "";
	std::string text;
	char chunk[512];
	while (fgets(chunk, sizeof(chunk), pipe) != nullptr)
		text += chunk;
	pclose(pipe);
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
		text.pop_back();
	return text;
}

// Shows the window and returns the id of its X window, or "" when it does
// not appear within ten seconds.
inline std::string
ShowAndFindXWindow(BWindow* window, const char* title)
{
	window->Show();
	if (window->Sync() != B_OK)
		return "";
	DisplayServer::Default()->Sync();
	std::string found = CommandOutput(
	    std::string("timeout 10 xdotool search --sync --name '") + title + "' 2>/dev/null");
	return found.substr(0, found.find('\n'));
}

} // namespace sdl_test
