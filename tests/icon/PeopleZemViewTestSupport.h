// What the icon panel and colouring window tests share: a settings folder
// of their own with the preferences object in gPrefs, the in-memory screen,
// a reaper, a window that hosts a view and counts the messages it gets, and
// pixel helpers.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Screen.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <support/OS.h>

#include "common/Headless.h"
#include "prefs/Preferences.h"
#include "prefs/SettingsFolderFixture.h"

namespace colour_test {

inline uint32
Packed(rgb_color colour)
{
	return 0xff000000u | (uint32(colour.red) << 16) | (uint32(colour.green) << 8) | colour.blue;
}

inline rgb_color
PaletteColour(uint8 index)
{
	return system_colors()->color_list[index];
}

inline std::string
Hex(uint32 pixel)
{
	char text[16];
	snprintf(text, sizeof(text), "%08x", pixel);
	return text;
}

inline bool
SameRGB(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A window that counts every message code it gets and keeps the last
// message of each, so tests can see what views and other windows sent it.
class CountingWindow : public BWindow {
public:
	explicit CountingWindow(BRect frame, const char* title = "host")
	    : BWindow(frame, title, B_TITLED_WINDOW, 0)
	{ }

	void MessageReceived(BMessage* message) override
	{
		fCounts[message->what]++;
		fLast[message->what] = *message;
		Handle(message);
	}

	// Reads under the window's lock.
	int32 Count(uint32 what)
	{
		Lock();
		auto found = fCounts.find(what);
		int32 count = found == fCounts.end() ? 0 : found->second;
		Unlock();
		return count;
	}

	BMessage Last(uint32 what)
	{
		Lock();
		BMessage copy = fLast[what];
		Unlock();
		return copy;
	}

	void Reset()
	{
		Lock();
		fCounts.clear();
		fLast.clear();
		Unlock();
	}

protected:
	virtual void Handle(BMessage* message) { BWindow::MessageReceived(message); }

private:
	std::map<uint32, int32> fCounts;
	std::map<uint32, BMessage> fLast;
};

// A fresh settings folder and preferences object per test, the in-memory
// screen, and windows quit at the end.
class ColourFixture : public SettingsFolderFixture {
protected:
	void SetUp() override
	{
		SettingsFolderFixture::SetUp();
		fBackend = headless::Start();
		ASSERT_NE(fBackend, nullptr);
		testing::internal::CaptureStdout();
		fPrefs = std::make_unique<Preferences>();
		testing::internal::GetCapturedStdout();
		fPrefs->SetKanjiAvailable(false);
		gPrefs = fPrefs.get();
	}

	void TearDown() override
	{
		// Colouring windows close themselves; a messenger reaches only
		// those that still live.
		for (BWindow* window : fWindows)
			headless::Quit(fMessengers[window]);
		gPrefs = nullptr;
		testing::internal::CaptureStdout();
		fPrefs.reset();
		testing::internal::GetCapturedStdout();
		SettingsFolderFixture::TearDown();
	}

	// A window the fixture quits at the end unless it has gone already.
	template <typename Window, typename... Args> Window* MakeWindow(Args&&... args)
	{
		Window* window = new Window(std::forward<Args>(args)...);
		fWindows.push_back(window);
		fTokens[window] = window->Token();
		fMessengers[window] = BMessenger(window);
		return window;
	}

	int32 Surface(const BWindow* window) const { return headless::Surface(window); }

	uint32 Pixel(const BWindow* window, int32 x, int32 y) const
	{
		return headless::Pixel(window, x, y);
	}

	// Views post to their window while they handle input; a second round
	// waits for those messages and what they drew.
	void Settle(BWindow* window)
	{
		ASSERT_EQ(headless::Flush(window), B_OK);
		ASSERT_EQ(headless::Flush(window), B_OK);
	}

	// A click that closes the window: nothing waits on it afterwards.
	void ClickToClose(BWindow* window, BPoint where)
	{
		fBackend->InjectMouseDown(Surface(window), where);
		fBackend->InjectMouseUp(Surface(window), where);
	}

	void Click(BWindow* window, BPoint where)
	{
		fBackend->InjectMouseDown(Surface(window), where);
		fBackend->InjectMouseUp(Surface(window), where);
		Settle(window);
	}

	// Waits until the window has gone (it quit itself).
	bool WaitGone(int32 token)
	{
		return WaitUntil([&] { return BLooper::LooperForToken(token) == nullptr; });
	}

	// Waits until the window has counted at least that many messages.
	bool WaitCount(CountingWindow* window, uint32 what, int32 count)
	{
		return WaitUntil([&] { return window->Count(what) >= count; });
	}

	HeadlessBackend* fBackend = nullptr;
	std::unique_ptr<Preferences> fPrefs;
	std::vector<BWindow*> fWindows;
	std::map<BWindow*, int32> fTokens;
	std::map<BWindow*, BMessenger> fMessengers;
	TestReaper fReaper { 60, "a colouring test" };
};

} // namespace colour_test
