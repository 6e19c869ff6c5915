// A window's thread against others: the lock taken from other threads
// while the loop runs, Quit from another thread, messages to views that
// have gone, and the close box.
#include <atomic>
#include <thread>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Messenger.h>
#include <server/DisplayServer.h>

#include "WindowTestViews.h"

namespace {

// Runs a window's thread against other threads and against events injected by the display. Each
// test acts from outside, flushes the window so that its loop has handled what was queued, and
// then reads the outcome under the window's lock. CountingView counts draws and detachments, while
// LogWindow and LogView write to the fixture's log. Windows from MakeWindow are quit by the
// fixture; the tests that quit windows themselves create them with new.
class CountingView : public BView {
public:
	CountingView()
	    : BView(BRect(0, 0, 49, 49), "counter", B_FOLLOW_NONE, B_WILL_DRAW)
	{ }
	void Draw(BRect) override { fDraws++; }
	void DetachedFromWindow() override { fDetached++; }

	int32 fValue = 0;
	int32 fDraws = 0;
	// Shared by all instances so that it can still be read after a view has been deleted, and
	// atomic because a window's thread may raise it.
	static std::atomic<int32> fDetached;
};

std::atomic<int32> CountingView::fDetached { 0 };

using WindowThreadTest = HeadlessWindowTest;

TEST_F(WindowThreadTest, OtherThreadsChangeViewsUnderTheLock)
{
	BWindow* window = MakeWindow<BWindow>(BRect(0, 0, 99, 99), "locked", B_TITLED_WINDOW, 0);
	CountingView* view = new CountingView;
	window->AddChild(view);
	window->Show();
	// The first draw is done, so the invalidations below must draw again.
	ASSERT_EQ(headless::Flush(window), B_OK);

	constexpr int kThreads = 4;
	constexpr int kRounds = 50;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < kRounds; i++) {
				// A failed assertion here returns from the lambda only, so it ends this thread's
				// rounds and not the test.
				ASSERT_TRUE(window->Lock());
				view->fValue++;
				view->Invalidate();
				window->Unlock();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	ASSERT_EQ(headless::Flush(window), B_OK);
	window->Lock();
	// fValue is a plain integer, so the full 4 * 50 = 200 is certain only if the lock keeps the
	// threads apart.
	EXPECT_EQ(view->fValue, kThreads * kRounds);
	// One draw came before the threads started and at least one must follow. The 200 invalidations
	// may be merged, so no exact number can be expected.
	EXPECT_GE(view->fDraws, 2);
	// Nothing is left to draw once the loop went round.
	EXPECT_FALSE(window->NeedsUpdate());
	window->Unlock();
}

TEST_F(WindowThreadTest, QuitFromAnotherThreadDestroysTheWindowAndItsViews)
{
	// Not made with MakeWindow, as the fixture would then quit a window that is already gone.
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "quitting", B_TITLED_WINDOW, 0);
	window->AddChild(new CountingView);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	int32 surface = Surface(window);
	BMessenger messenger(window);
	ASSERT_TRUE(messenger.IsValid());
	// The counter runs on across tests in the same process, so only the difference counts.
	int32 detachedBefore = CountingView::fDetached;

	std::thread quitter([window] { headless::Quit(window); });
	quitter.join();
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(CountingView::fDetached, detachedBefore + 1);
	DisplayServer::Default()->Sync();
	EXPECT_FALSE(fBackend->HasSurface(surface));
}

TEST_F(WindowThreadTest, AMessageForADeletedViewIsDropped)
{
	LogWindow* window = MakeWindow<LogWindow>(BRect(0, 0, 99, 99), &fLog);
	LogView* view = new LogView(BRect(0, 0, 9, 9), "doomed", &fLog);
	window->AddChild(view);
	window->Show();
	// The messenger takes its target while the view is still there; the message is sent only after
	// the view has been deleted.
	BMessenger messenger(view, window);
	window->Lock();
	view->RemoveSelf();
	delete view;
	window->Unlock();
	messenger.SendMessage(FourCC("late"));
	ASSERT_EQ(headless::Flush(window), B_OK);
	window->Lock();
	// LogWindow logs the four characters of each message it receives, so a message passed on to
	// the window instead of dropped would appear as "window message late".
	for (const std::string& line : fLog)
		EXPECT_EQ(line.find("late"), std::string::npos) << line;
	window->Unlock();
}

TEST_F(WindowThreadTest, TheCloseBoxAsksQuitRequested)
{
	LogWindow* window = MakeWindow<LogWindow>(BRect(0, 0, 99, 99), &fLog);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	fBackend->InjectClose(Surface(window));
	ASSERT_EQ(headless::Flush(window), B_OK);
	// Comparing the whole log also shows that the question came exactly once. fAllowQuit is false
	// by default, so the answer is no.
	EXPECT_EQ(Log(window), EventLog { "window quit requested" });
	// It said no, so it is still there.
	EXPECT_TRUE(fBackend->IsVisible(Surface(window)));
}

TEST_F(WindowThreadTest, AWindowWithoutCloseBoxIgnoresIt)
{
	LogWindow* window = MakeWindow<LogWindow>(BRect(0, 0, 99, 99), &fLog, B_NOT_CLOSABLE);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	fBackend->InjectClose(Surface(window));
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_EQ(Log(window), EventLog {});
}

TEST_F(WindowThreadTest, TheLastActiveWindowFollowsTheDisplayNotTheThreads)
{
	BApplication app("application/x-vnd.zem-windowthreadtest", B_MULTIPLE_LAUNCH);
	// These windows are quit at the end of the test, before app goes out of scope; the fixture's
	// TearDown would run after that.
	BWindow* first = new BWindow(BRect(0, 0, 49, 49), "first", B_TITLED_WINDOW, 0);
	BWindow* second = new BWindow(BRect(0, 0, 49, 49), "second", B_TITLED_WINDOW, 0);
	first->Show();
	second->Show();
	ASSERT_EQ(headless::Flush(first), B_OK);
	ASSERT_EQ(headless::Flush(second), B_OK);
	// The second window's thread is busy while the display activates it
	// and then the first; the first's thread handles its part at once.
	ASSERT_TRUE(second->Lock());
	fBackend->InjectActivated(Surface(second), true);
	fBackend->InjectActivated(Surface(second), false);
	fBackend->InjectActivated(Surface(first), true);
	ASSERT_EQ(headless::Flush(first), B_OK);
	second->Unlock();
	ASSERT_EQ(headless::Flush(second), B_OK);
	// The second window handles its activation last, after the lock is released. An order taken
	// from the window threads would therefore name the second window, while the display activated
	// the first one last. The filter accepts every window, so it does not affect the choice.
	EXPECT_EQ(app.LastActiveWindow([](BWindow*) { return true; }), BMessenger(first));
	headless::Quit(first);
	headless::Quit(second);
}

} // namespace
