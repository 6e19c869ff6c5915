// Views and a fixture shared by the window tests: a view that logs what
// happens to it, and a fixture that starts the in-memory screen, guards the
// test with a reaper and quits the windows it made.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <app/Message.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "common/Headless.h"

// Every view of a test writes into one log, in the order things happened.
using EventLog = std::vector<std::string>;

inline std::string
PointText(BPoint p)
{
	char text[64];
	snprintf(text, sizeof(text), "%g,%g", p.x, p.y);
	return text;
}

inline const char*
TransitText(uint32 transit)
{
	switch (transit) {
	case B_ENTERED_VIEW:
		return "entered";
	case B_INSIDE_VIEW:
		return "inside";
	case B_EXITED_VIEW:
		return "exited";
	default:
		return "outside";
	}
}

class LogView : public BView {
public:
	LogView(BRect frame, const char* name, EventLog* log, uint32 flags = B_WILL_DRAW,
	    uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
	    : BView(frame, name, mode, flags)
	    , fLog(log)
	{ }

	void Draw(BRect update) override
	{
		fDraws.push_back(update);
		if (fFill) {
			SetHighColor(fFillColor);
			FillRect(Bounds());
		}
	}
	void MouseDown(BPoint where) override { _Log("down " + PointText(where)); }
	void MouseUp(BPoint where) override { _Log("up " + PointText(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		_Log(std::string("moved ") + PointText(where) + " " + TransitText(transit));
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		_Log("key " + std::string(bytes, size_t(numBytes)));
	}
	void MakeFocus(bool focus) override
	{
		BView::MakeFocus(focus);
		_Log(focus ? "focus" : "unfocus");
	}
	void Pulse() override { fPulses++; }
	void FrameResized(float width, float height) override
	{
		_Log("resized " + PointText(BPoint(width, height)));
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == fHandles) {
			_Log("message");
			return;
		}
		BView::MessageReceived(message);
	}
	void AttachedToWindow() override { _Log("attached"); }
	void AllAttached() override { _Log("all attached"); }
	void DetachedFromWindow() override { _Log("detached"); }

	std::vector<BRect> fDraws;
	int32 fPulses = 0;
	bool fFill = false;
	rgb_color fFillColor = { 0, 0, 0, 255 };
	uint32 fHandles = 0;

private:
	void _Log(const std::string& what)
	{
		if (fLog != nullptr)
			fLog->push_back(std::string(Name()) + " " + what);
	}

	EventLog* fLog;
};

// A window that logs the hooks and messages of its own.
class LogWindow : public BWindow {
public:
	LogWindow(BRect frame, EventLog* log, uint32 flags = 0)
	    : BWindow(frame, "log", B_TITLED_WINDOW, flags)
	    , fLog(log)
	{ }

	void MessageReceived(BMessage* message) override
	{
		char code[5] = { char(message->what >> 24), char(message->what >> 16),
			char(message->what >> 8), char(message->what), 0 };
		if (fLog != nullptr)
			fLog->push_back(std::string("window message ") + code);
		BWindow::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		if (fLog != nullptr)
			fLog->push_back("window quit requested");
		return fAllowQuit;
	}
	void FrameResized(float width, float height) override
	{
		if (fLog != nullptr)
			fLog->push_back("window resized " + PointText(BPoint(width, height)));
	}

	bool fAllowQuit = false;

private:
	EventLog* fLog;
};

class HeadlessWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		fBackend = headless::Start();
		ASSERT_NE(fBackend, nullptr);
	}

	void TearDown() override
	{
		for (BWindow* window : fWindows)
			headless::Quit(window);
	}

	// A window the fixture quits at the end; shown by the test.
	template <typename Window, typename... Args> Window* MakeWindow(Args&&... args)
	{
		Window* window = new Window(std::forward<Args>(args)...);
		fWindows.push_back(window);
		return window;
	}

	// Reads the log under the window's lock, as the window thread writes it.
	EventLog Log(BWindow* window)
	{
		window->Lock();
		EventLog copy = fLog;
		window->Unlock();
		return copy;
	}

	void ClearLog(BWindow* window)
	{
		window->Lock();
		fLog.clear();
		window->Unlock();
	}

	int32 Surface(BWindow* window) { return headless::Surface(window); }

	HeadlessBackend* fBackend = nullptr;
	EventLog fLog;
	std::vector<BWindow*> fWindows;
	TestReaper fReaper { 60, "a window test" };
};
