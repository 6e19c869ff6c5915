// Helpers of the tests on a real X server: the back end a test runs on, a
// view that records what reaches it, the output of a command, and a kit
// window shown and found again on the X server by its title.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>

#include "common/Wait.h"

namespace sdl_test {

// The tests of the real screen run on both back ends: Xlib, which the
// program uses on X, and the SDL module, which it loads elsewhere.
enum class Backend { kXlib, kSdl };

inline const char*
BackendVariable(Backend backend)
{
	return backend == Backend::kSdl ? "sdl" : nullptr;
}

inline std::string
BackendName(const testing::TestParamInfo<Backend>& info)
{
	return info.param == Backend::kSdl ? "Sdl" : "Xlib";
}

// Remembers clicks, typed text and composition messages, which arrive in
// the window's thread, and lets the test wait for them.
class RecordingView : public BView {
public:
	explicit RecordingView(BRect frame)
	    : BView(frame, "recording", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE)
	{
		SetViewColor(200, 30, 30);
	}

	void MouseDown(BPoint where) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fClicks.push_back(where);
		fCondition.notify_all();
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fTyped.append(bytes, size_t(numBytes));
		fCondition.notify_all();
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_INPUT_METHOD_EVENT) {
			BView::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fComposed.push_back(message->GetString("be:string", ""));
		fCondition.notify_all();
	}

	// The first click; false when none came in time.
	bool WaitForClick(BPoint* where)
	{
		std::unique_lock<std::mutex> lock(fLock);
		if (!fCondition.wait_for(lock, kWaitTimeout, [this] { return !fClicks.empty(); }))
			return false;
		*where = fClicks[0];
		return true;
	}

	std::string WaitForText(size_t length)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait_for(lock, kWaitTimeout, [&] { return fTyped.size() >= length; });
		return fTyped;
	}

	std::vector<std::string> WaitForComposed(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait_for(lock, kWaitTimeout, [&] { return fComposed.size() >= count; });
		return fComposed;
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BPoint> fClicks;
	std::string fTyped;
	std::vector<std::string> fComposed;
};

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
// not appear within the common deadline.
inline std::string
ShowAndFindXWindow(BWindow* window, const char* title)
{
	window->Show();
	if (window->Sync() != B_OK)
		return "";
	DisplayServer::Default()->Sync();
	std::string seconds
	    = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kWaitTimeout).count());
	std::string found = CommandOutput(
	    "timeout " + seconds + " xdotool search --sync --name '" + title + "' 2>/dev/null");
	return found.substr(0, found.find('\n'));
}

} // namespace sdl_test
