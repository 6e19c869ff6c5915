// The application object: launch hooks in order, quitting with windows that
// agree or refuse, and the window list across threads.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <storage/Resources.h>

#include "LoopTestSupport.h"
#include "common/ScratchFolder.h"

namespace {

// Runs BApplication objects on the test's own thread and compares the hooks they called with
// expected lists. TestApp notes its launch hooks in fEvents and, unless fOnReady is set, ends its
// run by posting B_QUIT_REQUESTED from ReadyToRun; a test that sets fOnReady must see to the quit
// itself, or Run does not return. StandInWindow takes the place of real windows: it enters itself
// into be_app's list, so the application must exist first, and it writes to a WindowLog, which
// must outlive it.
constexpr const char* kSignature = "application/x-vnd.zem-apptest";
constexpr uint32 kMsgCheck = FourCC("chck");

class TestApp : public BApplication {
public:
	TestApp()
	    : BApplication(kSignature, B_MULTIPLE_LAUNCH)
	{ }

	void ArgvReceived(int32 argc, char** argv) override
	{
		fEvents.push_back("argv");
		fWords.assign(argv, argv + argc);
	}
	void RefsReceived(BMessage* message) override
	{
		fEvents.push_back("refs");
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
			std::string path;
			get_path_for_ref(ref, &path);
			fRefs.push_back(path);
		}
		EXPECT_EQ(message->what, B_REFS_RECEIVED);
	}
	void ReadyToRun() override
	{
		fEvents.push_back("ready");
		if (fOnReady)
			fOnReady(this);
		else
			PostMessage(B_QUIT_REQUESTED);
	}
	void AboutRequested() override { fEvents.push_back("about"); }
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMsgCheck && fOnCheck) {
			fOnCheck(this);
			return;
		}
		BApplication::MessageReceived(message);
	}

	std::vector<std::string> fEvents;
	std::vector<std::string> fWords;
	std::vector<std::string> fRefs;
	std::function<void(TestApp*)> fOnReady;
	std::function<void(TestApp*)> fOnCheck;
};

struct LaunchCase {
	const char* label;
	std::vector<std::string> words;
	std::vector<std::string> events;
	std::vector<std::string> refs;
};

TEST(ApplicationTest, RunDeliversArgvThenRefsThenReadyToRun)
{
	TestReaper reaper;
	ScratchFolder folder { "zem-app" };
	std::string file = folder.MakeFile("Jane Doe");
	std::string other = folder.MakeFile("other");
	folder.MakeFolder("subfolder");
	// In the last case ArgvReceived gets all six words, while only the two existing files become
	// refs: the missing path, the folder and the META word drop out, and the order is kept.
	const LaunchCase cases[] = {
		{ "no words", { "/usr/bin/people" }, { "ready" }, {} },
		{ "words only", { "/usr/bin/people", "META:name Jane", "META:city X" }, { "argv", "ready" },
		    {} },
		{ "files among words",
		    { "/usr/bin/people", file, "META:name Jane", folder / "missing", folder / "subfolder",
		        other },
		    { "argv", "refs", "ready" }, { file, other } },
	};
	for (const LaunchCase& c : cases) {
		TestApp app;
		app.SetLaunchArguments(c.words);
		app.Run();
		EXPECT_EQ(app.fEvents, c.events) << c.label;
		// With the program name alone ArgvReceived is not called, so fWords stays empty and would
		// not equal c.words.
		if (c.words.size() > 1) {
			EXPECT_EQ(app.fWords, c.words) << c.label;
		}
		EXPECT_EQ(app.fRefs, c.refs) << c.label;
	}
}

TEST(ApplicationTest, RelativeWordsAreTakenFromTheCurrentFolder)
{
	TestReaper reaper;
	ScratchFolder folder { "zem-app" };
	std::string file = folder.MakeFile("relative");
	char previous[4096];
	ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
	ASSERT_EQ(chdir(folder.Path().c_str()), 0);
	TestApp app;
	app.SetLaunchArguments({ "people", "relative", "absent" });
	app.Run();
	// Restored before the check, since the current folder belongs to the whole process and later
	// tests would inherit it.
	ASSERT_EQ(chdir(previous), 0);
	EXPECT_EQ(app.fRefs, std::vector<std::string> { file });
}

TEST(ApplicationTest, WithoutSetWordsTheCommandLineIsUsed)
{
	TestReaper reaper;
	TestApp app;
	app.Run();
	// The test program's own command line; its first word is never a ref.
	EXPECT_EQ(app.fEvents.back(), "ready");
	for (const std::string& path : app.fRefs)
		EXPECT_NE(path.find('/'), std::string::npos);
}

TEST(ApplicationTest, AboutRequestedReachesTheHook)
{
	TestReaper reaper;
	TestApp app;
	app.SetLaunchArguments({ "people" });
	app.fOnReady = [](TestApp* self) {
		self->PostMessage(B_ABOUT_REQUESTED);
		self->PostMessage(B_QUIT_REQUESTED);
	};
	app.Run();
	EXPECT_EQ(app.fEvents, (std::vector<std::string> { "ready", "about" }));
	EXPECT_EQ(be_app, &app);
	EXPECT_TRUE(be_app_messenger.IsValid());
}

TEST(ApplicationTest, AppResourcesIsTheTableTheProgramRegistered)
{
	// Before the program registers one: an empty table that refuses changes.
	BResources* unregistered = BApplication::AppResources();
	ASSERT_NE(unregistered, nullptr);
	EXPECT_EQ(unregistered->CountResources(), 0);
	EXPECT_EQ(unregistered->AddResource(B_STRING_TYPE, 1, "x", 1), B_NOT_ALLOWED);

	BResources table;
	ASSERT_EQ(table.AddResource(B_STRING_TYPE, 7, "seven", 5, "Seven"), B_OK);
	table.SetReadOnly();
	BResources::SetApplication(&table);
	EXPECT_EQ(BApplication::AppResources(), &table);
	EXPECT_TRUE(BApplication::AppResources()->HasResource(B_STRING_TYPE, "Seven"));
	// The table is a local: its registration has to be taken back before it is destroyed, or
	// AppResources would hand out a dangling pointer.
	BResources::SetApplication(nullptr);
	EXPECT_EQ(BApplication::AppResources(), unregistered);
}

// What the windows did, kept outside them.
struct WindowLog {
	std::mutex lock;
	std::vector<std::string> asked;
	std::map<std::string, bool> deleted;

	void Ask(const std::string& name)
	{
		std::lock_guard<std::mutex> guard(lock);
		asked.push_back(name);
	}
	std::vector<std::string> Asked()
	{
		std::lock_guard<std::mutex> guard(lock);
		return asked;
	}
	void Delete(const std::string& name)
	{
		std::lock_guard<std::mutex> guard(lock);
		deleted[name] = true;
	}
	bool Deleted(const std::string& name)
	{
		std::lock_guard<std::mutex> guard(lock);
		// operator[] adds a false entry for a name not seen yet, so even this question can change
		// the map and needs the lock.
		return deleted[name];
	}
};

// A window as the application sees it: a running looper in the list.
class StandInWindow : public BLooper {
public:
	StandInWindow(const char* name, WindowLog* log, bool agree)
	    : BLooper(name)
	    , fAgree(agree)
	    , fLog(log)
	{
		be_app->_RegisterWindow(AsWindow(), this);
	}
	~StandInWindow() override
	{
		// Leaves the list before the log says deleted, so a name that Deleted confirms is no
		// longer listed.
		be_app->_UnregisterWindow(AsWindow());
		fLog->Delete(Name());
	}
	// Only an identity for the list: the object is not a BWindow, so the pointer may be compared
	// or cast back, but no BWindow method called through it.
	BWindow* AsWindow() { return reinterpret_cast<BWindow*>(this); }
	bool QuitRequested() override
	{
		EXPECT_TRUE(IsLocked()) << Name();
		fLog->Ask(Name());
		if (fOnAsked)
			fOnAsked();
		return fAgree;
	}

	// Atomic because fOnCheck sets it without taking the window's lock.
	std::atomic<bool> fAgree;
	std::function<void()> fOnAsked;

private:
	WindowLog* fLog;
};

struct QuitCase {
	const char* label;
	std::vector<bool> answers;
	std::vector<std::string> asked;
	// Windows still there after the first quit request.
	std::vector<std::string> remaining;
};

TEST(ApplicationTest, QuitAsksWindowsInTurnAndStopsAtTheFirstRefusal)
{
	TestReaper reaper;
	// Agreeing windows go even when a later one refuses. With the second refusing, w0 agrees and
	// closes, w1 refuses, and w2 is not asked: w1 and w2 remain.
	const QuitCase cases[] = {
		{ "no windows", {}, {}, {} },
		{ "all agree", { true, true, true }, { "w0", "w1", "w2" }, {} },
		{ "second refuses", { true, false, true }, { "w0", "w1" }, { "w1", "w2" } },
		{ "first refuses", { false, true }, { "w0" }, { "w0", "w1" } },
	};
	for (const QuitCase& c : cases) {
		WindowLog log;
		TestApp app;
		app.SetLaunchArguments({ "people" });
		std::vector<StandInWindow*> windows;
		for (size_t i = 0; i < c.answers.size(); i++) {
			std::string name = "w" + std::to_string(i);
			auto* window = new StandInWindow(name.c_str(), &log, c.answers[i]);
			window->Run();
			windows.push_back(window);
		}
		EXPECT_EQ(app.CountWindows(), int32(c.answers.size())) << c.label;
		std::vector<std::string> remainingAtCheck;
		bool checked = false;
		app.fOnReady = [](TestApp* self) {
			self->PostMessage(B_QUIT_REQUESTED);
			// Handled only if the quit before it was refused; otherwise Run has ended, which is
			// why checked must be true just when windows remain.
			self->PostMessage(kMsgCheck);
		};
		app.fOnCheck = [&](TestApp* self) {
			// The first request was refused; note who is left, then let
			// everyone agree so that Run ends.
			checked = true;
			for (int32 i = 0; i < self->CountWindows(); i++) {
				auto* window = reinterpret_cast<StandInWindow*>(self->WindowAt(i));
				remainingAtCheck.push_back(window->Name());
				window->fAgree = true;
			}
			self->PostMessage(B_QUIT_REQUESTED);
		};
		app.Run();
		std::vector<std::string> asked = log.Asked();
		// The second quit request asks the leftover windows again: when the second refuses, the
		// log reads w0, w1, w1, w2. Cutting it to the expected length keeps the first request's
		// questions; min stops resize from padding a short log with empty names.
		asked.resize(std::min(asked.size(), c.asked.size()));
		EXPECT_EQ(asked, c.asked) << c.label;
		EXPECT_EQ(checked, !c.remaining.empty()) << c.label;
		EXPECT_EQ(remainingAtCheck, c.remaining) << c.label;
		EXPECT_EQ(app.CountWindows(), 0) << c.label;
		for (size_t i = 0; i < c.answers.size(); i++)
			EXPECT_TRUE(log.Deleted("w" + std::to_string(i))) << c.label << " w" << i;
	}
}

TEST(ApplicationTest, AWindowThatGoesWhileOthersAreAskedIsSkipped)
{
	TestReaper reaper;
	WindowLog log;
	TestApp app;
	app.SetLaunchArguments({ "people" });
	auto* first = new StandInWindow("first", &log, true);
	auto* doomed = new StandInWindow("doomed", &log, true);
	auto* last = new StandInWindow("last", &log, true);
	for (BLooper* window : { static_cast<BLooper*>(first), static_cast<BLooper*>(doomed),
	         static_cast<BLooper*>(last) })
		window->Run();
	StandInWindow* late = nullptr;
	first->fOnAsked = [&] {
		// Asking the first window ends another one and opens a new one.
		ASSERT_TRUE(doomed->Lock());
		// Quit needs the lock taken above and does not ask QuitRequested, so doomed is missing
		// from the asked list; its pointer is dead afterwards.
		doomed->Quit();
		late = new StandInWindow("late", &log, true);
		late->Run();
	};
	app.Run();
	EXPECT_EQ(log.Asked(), (std::vector<std::string> { "first", "last", "late" }));
	EXPECT_TRUE(log.Deleted("doomed"));
	EXPECT_TRUE(log.Deleted("late"));
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, WindowsComeAndGoFromManyThreads)
{
	TestReaper reaper;
	WindowLog log;
	TestApp app;
	std::atomic<bool> stop { false };
	std::thread reader([&] {
		while (!stop) {
			int32 count = app.CountWindows();
			// The count may be out of date by now and a returned window already deleted, so the
			// result is thrown away unused.
			for (int32 i = 0; i < count; i++)
				(void)app.WindowAt(i);
			EXPECT_EQ(app.WindowAt(-1), nullptr);
		}
	});
	std::vector<std::thread> makers;
	for (int t = 0; t < 4; t++) {
		makers.emplace_back([&, t] {
			for (int i = 0; i < 200; i++) {
				std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
				auto* window = new StandInWindow(name.c_str(), &log, true);
				// Every tenth window runs its loop, 20 per thread and 80 in all; Run gives up the
				// lock a new looper starts with, so it is taken again before Quit.
				if (i % 10 == 0) {
					window->Run();
					window->Lock();
				}
				window->Quit();
			}
		});
	}
	for (std::thread& maker : makers)
		maker.join();
	// Set only after the makers are done, so the reader keeps going while they work; it must be
	// joined before app is destroyed.
	stop = true;
	reader.join();
	EXPECT_EQ(app.CountWindows(), 0);
}

} // namespace
