// Shared pieces of the control tests: a window that counts MenusBeginning
// and keeps the messages it receives, a looper that does the same, and
// scripted input in window coordinates.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include <app/Clipboard.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <support/OS.h>

#include "common/Headless.h"
#include "common/MessageLog.h"

namespace controls_test {

class TestWindow : public BWindow {
public:
	explicit TestWindow(BRect frame = BRect(100, 100, 419, 299), const char* title = "controls")
	    : BWindow(frame, title, B_TITLED_WINDOW, 0)
	{ }

	void MessageReceived(BMessage* message) override
	{
		log.Add(message);
		BWindow::MessageReceived(message);
	}

	void MenusBeginning() override
	{
		menusBeginning++;
		if (onMenusBeginning)
			onMenusBeginning();
	}

	void MenusEnded() override { menusEnded++; }

	MessageLog log;
	std::atomic<int32> menusBeginning { 0 };
	std::atomic<int32> menusEnded { 0 };
	std::function<void()> onMenusBeginning;
};

// A looper that only keeps what it receives.
class Recorder : public BLooper {
public:
	Recorder()
	    : BLooper("recorder")
	{
		Run();
	}
	void MessageReceived(BMessage* message) override { log.Add(message); }

	// Returns once the recorder has handled everything posted to it so far.
	void Sync()
	{
		constexpr uint32 kMsgMark = FourCC("mark");
		int32 marks = log.Count(kMsgMark);
		PostMessage(kMsgMark);
		log.Count(kMsgMark, marks + 1);
	}

	MessageLog log;
};

inline void
QuitLooper(BLooper* looper)
{
	if (looper->Lock())
		looper->Quit();
}

// A point of a view in its window's coordinates, read under the lock.
inline BPoint
InWindow(BView* view, BPoint local)
{
	BWindow* window = view->Window();
	window->Lock();
	BPoint point = view->ConvertToScreen(local) - window->Frame().LeftTop();
	window->Unlock();
	return point;
}

inline void
Click(BWindow* window, BPoint where, int32 clicks = 1, uint32 modifiers = 0)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(window);
	backend->InjectMouseMoved(surface, where);
	backend->InjectMouseDown(surface, where, B_PRIMARY_MOUSE_BUTTON, clicks, modifiers);
	backend->InjectMouseUp(surface, where);
	headless::Flush(window);
}

inline void
Key(BWindow* window, const std::string& bytes, uint32 modifiers = 0)
{
	headless::Start()->InjectKey(headless::Surface(window), bytes, modifiers);
	// A shortcut posts its message while the key is handled, after the
	// first flush's marker: the second flush waits for that too.
	headless::Flush(window);
	headless::Flush(window);
}

inline void
Type(BWindow* window, const std::string& text)
{
	headless::Start()->InjectKey(headless::Surface(window), text);
	headless::Flush(window);
}

// The program's clipboard as plain text.
inline void
SetClipboardText(const std::string& text)
{
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	BClipboard::SetPlainText(be_clipboard->Data(), text);
	be_clipboard->Commit();
	be_clipboard->Unlock();
}

inline std::string
ClipboardText()
{
	be_clipboard->Lock();
	std::string text = BClipboard::PlainText(be_clipboard->Data());
	be_clipboard->Unlock();
	return text;
}

// Runs f with the window locked.
template <typename F>
auto
Locked(BWindow* window, F f)
{
	window->Lock();
	struct Unlocker {
		BWindow* w;
		~Unlocker() { w->Unlock(); }
	} unlocker { window };
	return f();
}

inline std::string
ScreenshotPath(const char* name)
{
	return std::string(ZEM_BINARY_DIR) + "/screenshots/" + name + ".png";
}

void SaveScreenshot(BWindow* window, const char* name);

} // namespace controls_test
