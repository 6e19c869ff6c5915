// The Xlib back end against a private Xvfb and other X clients the test
// plays itself: another program's selection read in every shape it may
// come in (and in some it should not), with a deadline when the owner never
// answers; Wake reaching a thread blocked in WaitForEvents; files dropped
// by the XDND protocol.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <server/XlibBackend.h>
#include <support/OS.h>

#include "common/TestReaper.h"
#include "common/ThreadState.h"
#include "common/Wait.h"
#include "common/Xvfb.h"
#include "e2e/XdndSource.h"

// After the rest: its macros (None, Bool) would rename what they declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Drives the back end against a private X server while the test plays the other clients.
// SelectionOwner holds CLIPBOARD on its own connection and answers from its own thread; the back
// end reads the text and turns each kind of answer into a status. Events come back through
// RecordingSink, which stores them under a lock so that a test can wait for one reported on
// another thread. The fixture starts the server, opens the back end and sets the selection
// deadline. The monitor test does its own setup, because the monitors have to exist before the
// back end opens.
constexpr bigtime_t kSelectionTimeout = 300000;

// Keeps what the back end reports, from whichever thread.
class RecordingSink : public DisplayEventSink {
public:
	void HandleEvent(const DisplayEvent& event) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fEvents.push_back(event);
		fCondition.notify_all();
	}

	// The first event of the type, waited for; false when none came.
	bool WaitFor(DisplayEventType type, DisplayEvent* found)
	{
		std::unique_lock<std::mutex> lock(fLock);
		// The predicate runs before the first sleep, so an event recorded before the call counts
		// too. Events stay in the list: a second wait for the same type finds the same event
		// again.
		return fCondition.wait_for(lock, kWaitTimeout, [&] {
			for (const DisplayEvent& event : fEvents) {
				if (event.type == type) {
					*found = event;
					return true;
				}
			}
			return false;
		});
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<DisplayEvent> fEvents;
};

// How the other program answers a request for its clipboard.
enum class Answer {
	kNever,
	kUtf8,
	// Refuses UTF8_STRING and answers any other target with STRING, so the reader has to ask
	// again.
	kOnlyLatin1,
	kIntegers,
	kBrokenUtf8,
	kRefusal,
	kPropertyNeverSet,
	kIncrements,
};

// Another X client owning CLIPBOARD, answering in its own thread until it
// goes.
class SelectionOwner {
public:
	SelectionOwner(Answer answer, std::string text)
	    : fAnswer(answer)
	    , fText(std::move(text))
	{
		fDisplay = XOpenDisplay(nullptr);
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
		fClipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
		fUtf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
		fIncrement = XInternAtom(fDisplay, "INCR", False);
		XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
		// Waits until the server has handled the ownership request. The back end asks over another
		// connection and might otherwise still find no owner.
		XSync(fDisplay, False);
		// Started last, because the thread uses the display and the atoms without a lock.
		fThread = std::thread([this] { _Serve(); });
	}

	// The thread must have ended before the display it uses is closed. Closing destroys the
	// window, and the server then drops its ownership of CLIPBOARD.
	~SelectionOwner()
	{
		fQuit = true;
		if (fThread.joinable())
			fThread.join();
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	bool Owns() const
	{
		return fDisplay != nullptr && XGetSelectionOwner(fDisplay, fClipboard) == fWindow;
	}

private:
	void _Serve()
	{
		while (!fQuit) {
			// XPending also counts events Xlib has already read into its queue, which poll on the
			// socket would not report. The 20 ms limit lets the loop notice fQuit.
			if (XPending(fDisplay) == 0) {
				pollfd wait = { ConnectionNumber(fDisplay), POLLIN, 0 };
				poll(&wait, 1, 20);
				continue;
			}
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type == SelectionRequest)
				_Answer(event.xselectionrequest);
		}
	}

	// The count is in items of the format, not in bytes. For format 32 Xlib takes an array of
	// long, even where a long has 64 bits.
	void _Put(
	    const XSelectionRequestEvent& request, Atom type, int format, const void* data, int count)
	{
		XChangeProperty(fDisplay, request.requestor, request.property, type, format,
		    PropModeReplace, static_cast<const unsigned char*>(data), count);
	}

	// A property of None tells the requestor that the conversion was refused; any other value
	// names the place where the data should be.
	void _Notify(const XSelectionRequestEvent& request, Atom property)
	{
		XEvent reply {};
		reply.xselection.type = SelectionNotify;
		reply.xselection.requestor = request.requestor;
		reply.xselection.selection = request.selection;
		reply.xselection.target = request.target;
		reply.xselection.time = request.time;
		reply.xselection.property = property;
		XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
		XFlush(fDisplay);
	}

	void _Answer(const XSelectionRequestEvent& request)
	{
		bool utf8 = request.target == fUtf8;
		switch (fAnswer) {
		case Answer::kNever:
			return;
		case Answer::kUtf8:
			_Put(request, fUtf8, 8, fText.data(), int(fText.size()));
			break;
		case Answer::kOnlyLatin1:
			if (utf8) {
				_Notify(request, None);
				return;
			}
			_Put(request, XA_STRING, 8, fText.data(), int(fText.size()));
			break;
		case Answer::kIntegers: {
			long numbers[] = { 1, 2, 3 };
			_Put(request, XA_INTEGER, 32, numbers, 3);
			break;
		}
		case Answer::kBrokenUtf8:
			// 0xFF and 0xFE occur nowhere in UTF-8, and 0xC3 begins a two-byte character whose
			// second byte is absent.
			_Put(request, fUtf8, 8, "\xff\xfe\xc3", 3);
			break;
		case Answer::kRefusal:
			_Notify(request, None);
			return;
		case Answer::kPropertyNeverSet:
			break;
		case Answer::kIncrements:
			// Sends its own SelectionNotify before the first piece, so the common one below must
			// not follow.
			_SendIncrements(request);
			return;
		}
		_Notify(request, request.property);
	}

	// The text in pieces, each after the requestor deleted the last.
	void _SendIncrements(const XSelectionRequestEvent& request)
	{
		// Selected before the reply goes out, or the requestor could delete the property before
		// this client is told of deletions.
		XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
		long size = long(fText.size());
		_Put(request, fIncrement, 32, &size, 1);
		_Notify(request, request.property);
		constexpr size_t kPiece = 1000;
		// For 5506 bytes this sends five pieces of 1000 and one of 506. For 2000 bytes the round
		// at offset 2000 sends a piece of length zero, which already ends the transfer.
		for (size_t at = 0; at <= fText.size(); at += kPiece) {
			if (!_WaitForDeletion(request))
				return;
			size_t length = std::min(kPiece, fText.size() - std::min(at, fText.size()));
			_Put(request, fUtf8, 8, fText.data() + at, int(length));
			XFlush(fDisplay);
		}
		// The empty piece ends it, once the last one was taken.
		if (fText.size() % kPiece != 0 && _WaitForDeletion(request)) {
			_Put(request, fUtf8, 8, "", 0);
			XFlush(fDisplay);
		}
	}

	bool _WaitForDeletion(const XSelectionRequestEvent& request)
	{
		// This client's own writes also cause PropertyNotify events, with the state
		// PropertyNewValue; they are dropped here. Quitting ends the wait early, and the check
		// behind it turns that into false, so no further piece is sent.
		return WaitUntil([&] {
			XEvent event;
			while (XCheckTypedWindowEvent(fDisplay, request.requestor, PropertyNotify, &event)) {
				if (event.xproperty.atom == request.property
				    && event.xproperty.state == PropertyDelete)
					return true;
			}
			return fQuit.load();
		}) && !fQuit;
	}

	Answer fAnswer;
	std::string fText;
	Display* fDisplay = nullptr;
	Window fWindow = 0;
	Atom fClipboard = 0;
	Atom fUtf8 = 0;
	Atom fIncrement = 0;
	std::atomic<bool> fQuit { false };
	std::thread fThread;
};

class XlibBackendTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
		ASSERT_EQ(fBackend.Open(&fSink), B_OK) << fBackend.ErrorText();
		fBackend.SetSelectionTimeout(kSelectionTimeout);
	}

	// Also runs after a skip or a failed Open in SetUp, so Close has to cope with a back end that
	// is not open.
	void TearDown() override { fBackend.Close(); }

	// Members are destroyed in reverse order: the back end goes before the sink it reports to and
	// the server it talks to.
	TestReaper fReaper { 90, "an Xlib back end test" };
	XvfbServer fXvfb;
	RecordingSink fSink;
	XlibBackend fBackend;
};

struct SelectionRow {
	const char* what;
	Answer answer;
	std::string offered;
	status_t status;
	std::string text;
};

TEST_F(XlibBackendTest, AnotherProgramsClipboardIsReadOrRefusedInTime)
{
	std::string large;
	// Stops at 5506 bytes. The cut at byte 1000 falls between the two bytes of an é, so the pieces
	// have to be joined before they are checked as UTF-8.
	for (int i = 0; large.size() < 5500; i++)
		large += "line " + std::to_string(i) + " \xC3\xA9\n";
	// In the Latin-1 row the single byte 0xE9 must arrive as 0xC3 0xA9. The failures stay
	// distinct: silence is B_TIMED_OUT, a refusal B_ERROR, and an answer without usable text
	// B_BAD_DATA.
	const SelectionRow rows[] = {
		{ "UTF-8", Answer::kUtf8, "Jos\xC3\xA9", B_OK, "Jos\xC3\xA9" },
		{ "Latin-1 only", Answer::kOnlyLatin1, "caf\xE9", B_OK, "caf\xC3\xA9" },
		{ "in increments", Answer::kIncrements, large, B_OK, large },
		{ "an owner that never answers", Answer::kNever, "x", B_TIMED_OUT, "" },
		{ "numbers instead of text", Answer::kIntegers, "x", B_BAD_DATA, "" },
		{ "broken UTF-8", Answer::kBrokenUtf8, "x", B_BAD_DATA, "" },
		{ "a refusal", Answer::kRefusal, "x", B_ERROR, "" },
		{ "an answer without the text", Answer::kPropertyNeverSet, "x", B_BAD_DATA, "" },
	};
	for (const SelectionRow& row : rows) {
		SelectionOwner owner(row.answer, row.offered);
		ASSERT_TRUE(owner.Owns()) << row.what;
		// In a thread of its own, so that a hang fails the test in time.
		auto reading = std::async(std::launch::async, [this] {
			std::string text;
			status_t status = fBackend.GetClipboardText(&text);
			return std::make_pair(status, text);
		});
		ASSERT_EQ(reading.wait_for(kWaitTimeout), std::future_status::ready) << row.what;
		auto [status, text] = reading.get();
		EXPECT_EQ(status, row.status) << row.what;
		if (row.status == B_OK) {
			EXPECT_EQ(text, row.text) << row.what;
		}
	}
}

TEST_F(XlibBackendTest, AClipboardWhoseOwnerWentIsEmpty)
{
	{
		SelectionOwner owner(Answer::kUtf8, "gone soon");
		ASSERT_TRUE(owner.Owns());
	}
	// A preset value shows that a failed read leaves the caller's string alone.
	std::string text = "untouched";
	EXPECT_EQ(fBackend.GetClipboardText(&text), B_ERROR);
	EXPECT_EQ(text, "untouched");
}

TEST_F(XlibBackendTest, OurOwnSelectionsAreReadWithoutTheServer)
{
	// Nothing runs WaitForEvents here, so both reads have to succeed without an event loop. The
	// texts differ to show that the two selections are kept apart.
	ASSERT_EQ(fBackend.SetClipboardText("copied"), B_OK);
	ASSERT_EQ(fBackend.SetPrimarySelectionText("selected"), B_OK);
	std::string clipboard;
	std::string primary;
	EXPECT_EQ(fBackend.GetClipboardText(&clipboard), B_OK);
	EXPECT_EQ(fBackend.GetPrimarySelectionText(&primary), B_OK);
	EXPECT_EQ(clipboard, "copied");
	EXPECT_EQ(primary, "selected");
}

TEST_F(XlibBackendTest, WakeReachesAThreadBlockedInWaitForEvents)
{
	std::atomic<pid_t> waiter { 0 };
	std::atomic<bool> returned { false };
	std::thread thread([&] {
		waiter = pid_t(syscall(SYS_gettid));
		// Whatever the connection had queued is handled first; then it
		// blocks.
		for (;;) {
			fBackend.WaitForEvents();
			// The flag works as a token: a return before the test set it finds false and waits
			// again; the return that finds true clears it and ends the loop.
			if (returned.exchange(false))
				break;
		}
	});
	ASSERT_TRUE(WaitUntil([&] { return waiter != 0; }));
	ASSERT_TRUE(WaitUntilAsleep(waiter));
	// Set before Wake, or the thread could return, find the flag still false and block again with
	// no second Wake to come.
	returned = true;
	fBackend.Wake();
	EXPECT_TRUE(WaitUntil([&] { return !returned.load(); })) << "the wait did not end";
	// A wait that had ended on its own would have taken the flag first;
	// it was blocked, and Wake alone ended it.
	thread.join();
}

TEST_F(XlibBackendTest, FilesDroppedByXdndArriveAsPaths)
{
	SurfaceLayout layout;
	layout.token = 7;
	layout.frame = BRect(40, 40, 239, 139);
	layout.title = "zem drop target";
	ASSERT_EQ(fBackend.CreateSurface(layout), B_OK);
	fBackend.SetSurfaceVisible(7, true);
	// The test's own look at the server, for the window's id.
	Display* display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	Window found = 0;
	Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
	// Asks again until a viewable child of the root carries the title. Looking at direct children
	// is enough as long as no window manager puts a frame around the window.
	ASSERT_TRUE(WaitUntil([&] {
		Window root = 0;
		Window parent = 0;
		Window* children = nullptr;
		unsigned int count = 0;
		XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
		for (unsigned int i = 0; i < count && found == 0; i++) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(display, children[i], &attributes) == 0
			    || attributes.map_state != IsViewable)
				continue;
			Atom type = None;
			int format = 0;
			unsigned long length = 0;
			unsigned long after = 0;
			unsigned char* name = nullptr;
			XGetWindowProperty(display, children[i], netName, 0, 64, False, AnyPropertyType, &type,
			    &format, &length, &after, &name);
			if (name != nullptr
			    && std::string(reinterpret_cast<char*>(name), length) == layout.title)
				found = children[i];
			if (name != nullptr)
				XFree(name);
		}
		if (children != nullptr)
			XFree(children);
		return found != 0;
	}));
	XCloseDisplay(display);
	std::atomic<bool> quit { false };
	// Drop runs on the test's thread, so another one has to keep the back end handling messages
	// meanwhile.
	std::thread loop([&] {
		while (!quit)
			fBackend.WaitForEvents();
	});
	e2e::XdndSource source(fXvfb.Display(), std::to_string(found));
	std::vector<std::string> paths = { "/tmp/Ada Lovelace", "/tmp/Jos\xC3\xA9" };
	EXPECT_EQ(source.Drop(paths), B_OK) << source.ErrorText();
	DisplayEvent dropped;
	EXPECT_TRUE(fSink.WaitFor(DisplayEventType::FilesDropped, &dropped));
	quit = true;
	fBackend.Wake();
	loop.join();
	EXPECT_EQ(dropped.surface, 7);
	EXPECT_EQ(dropped.paths, paths);
}

// Two monitors side by side, the right one primary: windows are placed on
// it, not across both.
TEST(XlibScreenTest, TheScreenIsThePrimaryMonitor)
{
	TestReaper reaper(60, "the primary monitor test");
	XvfbServer xvfb;
	if (xvfb.Start() != B_OK)
		GTEST_SKIP() << "no X server for this test: " << xvfb.ErrorText();
	Display* display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	Window root = DefaultRootWindow(display);
	int width = DisplayWidth(display, DefaultScreen(display));
	int height = DisplayHeight(display, DefaultScreen(display));
	int major = 0;
	int minor = 0;
	// Version 1.5 becomes 105 and passes; 1.4 becomes 104 and is skipped.
	if (!XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105) {
		XCloseDisplay(display);
		GTEST_SKIP() << "the X server has no RandR 1.5 monitors";
	}
	const char* names[] = { "zem-left", "zem-right" };
	for (int i = 0; i < 2; i++) {
		XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
		monitor->name = XInternAtom(display, names[i], False);
		monitor->primary = i == 1;
		// At a width of 1280 the left monitor covers columns 0 to 639 and the right one 640 to
		// 1279.
		monitor->x = i * (width / 2);
		monitor->y = 0;
		monitor->width = width / 2;
		monitor->height = height;
		monitor->mwidth = 200;
		monitor->mheight = 200;
		XRRSetMonitor(display, root, monitor);
		XRRFreeMonitors(monitor);
	}
	// The back end opens a connection of its own, so the server must know both monitors before
	// that.
	XSync(display, False);
	RecordingSink sink;
	XlibBackend backend;
	ASSERT_EQ(backend.Open(&sink), B_OK) << backend.ErrorText();
	// An odd width leaves its last column uncovered: 1281 gives halves of 640, and the right edge
	// is 1279.
	EXPECT_EQ(backend.ScreenFrame(),
	    BRect(float(width / 2), 0, float(width / 2 * 2 - 1), float(height - 1)));
	// No work area is published without a window manager: the monitor.
	EXPECT_EQ(backend.WorkArea(), backend.ScreenFrame());
	backend.Close();
	for (const char* name : names)
		XRRDeleteMonitor(display, root, XInternAtom(display, name, False));
	XCloseDisplay(display);
}

} // namespace
