// The clipboard: a real lock, plain text in "text/plain", and, under a
// private X server, text that crosses to another program and back. The
// other program is this test binary started again in a helper role.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <app/Clipboard.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <support/OS.h>

#include "common/Headless.h"
#include "common/ThreadState.h"
#include "common/Xvfb.h"

namespace {

constexpr const char* kHelperRole = "ZEM_CLIPBOARD_HELPER";

// X lets only a program with a window own or ask for the clipboard.
BWindow*
ShowAWindow()
{
	BWindow* window = new BWindow(BRect(10, 10, 109, 59), "clipboard", B_TITLED_WINDOW, 0);
	window->Show();
	window->Sync();
	DisplayServer::Default()->Sync();
	return window;
}

std::string
ReadClipboard()
{
	be_clipboard->Lock();
	std::string text = BClipboard::PlainText(be_clipboard->Data());
	be_clipboard->Unlock();
	return text;
}

void
WriteClipboard(const std::string& text)
{
	be_clipboard->Lock();
	be_clipboard->Clear();
	BClipboard::SetPlainText(be_clipboard->Data(), text);
	be_clipboard->Commit();
	be_clipboard->Unlock();
}

TEST(Clipboard, DataHoldsPlainTextAsMimeData)
{
	WriteClipboard("hello");
	be_clipboard->Lock();
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "hello");
	be_clipboard->Unlock();
	EXPECT_EQ(be_clipboard->Data(), nullptr);
	EXPECT_EQ(be_clipboard->Clear(), B_NOT_ALLOWED);
}

TEST(Clipboard, LockIsExclusiveBetweenThreads)
{
	TestReaper reaper(20, "the clipboard lock");
	ASSERT_TRUE(be_clipboard->Lock());
	std::atomic<bool> got { false };
	std::atomic<thread_id> waiting { 0 };
	std::thread other([&] {
		waiting = find_thread();
		be_clipboard->Lock();
		got = true;
		be_clipboard->Unlock();
	});
	ASSERT_TRUE(WaitUntil([&] { return waiting.load() != 0; }));
	ASSERT_TRUE(WaitUntilAsleep(waiting));
	EXPECT_FALSE(got.load());
	// Re-entrant in the owning thread.
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Unlock();
	EXPECT_FALSE(got.load());
	be_clipboard->Unlock();
	other.join();
	EXPECT_TRUE(got.load());
}

// Runs only as the other program: "print" writes what the clipboard holds,
// "set:TEXT" puts TEXT there and serves it for a while.
TEST(ClipboardHelper, Run)
{
	const char* role = getenv(kHelperRole);
	if (role == nullptr)
		GTEST_SKIP() << "only run by the X clipboard test";
	ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK) << DisplayServer::Default()->ErrorText();
	BWindow* window = ShowAWindow();
	std::string what = role;
	if (what == "print") {
		printf("CLIP:%s\n", ReadClipboard().c_str());
	} else if (what.rfind("set:", 0) == 0) {
		WriteClipboard(what.substr(4));
		printf("READY\n");
		fflush(stdout);
		// The X clipboard lives in its owner: stay until the other side has
		// read it and closed the stream (which poll reports as an error).
		pollfd out = { STDOUT_FILENO, 0, 0 };
		poll(&out, 1, -1);
	}
	fflush(stdout);
	headless::Quit(window);
	DisplayServer::Default()->Disconnect();
}

// Starts this binary as the helper and returns the line that starts with
// prefix (without it); popen's stream stays open in *pipe when asked.
std::string
RunHelper(const std::string& role, const char* prefix, FILE** keepOpen = nullptr)
{
	// Inside popen's shell /proc/self/exe would be the shell.
	char self[PATH_MAX] = {};
	if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
		return "";
	std::string command = std::string(kHelperRole) + "='" + role + "' '" + self
	    + "' --gtest_filter=ClipboardHelper.Run 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return "";
	char line[512];
	std::string found;
	while (fgets(line, sizeof(line), pipe) != nullptr) {
		std::string text = line;
		if (text.rfind(prefix, 0) == 0) {
			found = text.substr(strlen(prefix));
			while (!found.empty() && found.back() == '\n')
				found.pop_back();
			break;
		}
	}
	if (keepOpen != nullptr) {
		*keepOpen = pipe;
		return found;
	}
	pclose(pipe);
	return found;
}

TEST(ClipboardX11, TextCrossesToAnotherProgramAndBack)
{
	if (getenv(kHelperRole) != nullptr)
		GTEST_SKIP() << "the helper does not run this";
	if (DisplayServer::Default()->IsHeadless())
		GTEST_SKIP() << "this process uses the in-memory screen; run this test alone";
	TestReaper reaper(60, "the X clipboard round trip");
	XvfbServer xvfb;
	if (xvfb.Start() != B_OK)
		GTEST_SKIP() << "no X server for this test: " << xvfb.ErrorText();
	ASSERT_EQ(DisplayServer::Default()->Connect(), B_OK) << DisplayServer::Default()->ErrorText();
	BWindow* window = ShowAWindow();

	WriteClipboard("from People.zem \xC3\xA9");
	EXPECT_EQ(RunHelper("print", "CLIP:"), "from People.zem \xC3\xA9");

	FILE* helper = nullptr;
	ASSERT_EQ(RunHelper("set:from elsewhere", "READY", &helper), "");
	ASSERT_NE(helper, nullptr);
	EXPECT_EQ(ReadClipboard(), "from elsewhere");
	pclose(helper);
	headless::Quit(window);
	DisplayServer::Default()->Disconnect();
}

} // namespace
