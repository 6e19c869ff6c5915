// The application object: the main thread's loop, the launch hooks, the
// list of windows, and the hand-over of a second launch (single launch).
// It does not create windows; BWindow registers itself here.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/LaunchWire.h>
#include <app/Looper.h>
#include <app/Messenger.h>

class BResources;
class BWindow;
class LaunchChannel;

class BApplication : public BLooper {
public:
	// Single launch: a second start hands its words to the first and ends.
	explicit BApplication(const char* signature);
	// launchFlags as in an application record (B_SINGLE_LAUNCH,
	// B_MULTIPLE_LAUNCH, ...); B_EXCLUSIVE_LAUNCH behaves as single launch.
	BApplication(const char* signature, uint32 launchFlags);
	// With the start's words (argv[0] first) given instead of read from
	// the process's command line; empty words: read them.
	BApplication(
	    const char* signature, uint32 launchFlags, const std::vector<std::string>& arguments);
	~BApplication() override;

	// Runs the loop in the calling (main) thread: ArgvReceived and
	// RefsReceived come before ReadyToRun. Returns once the application quit.
	thread_id Run() override;
	// Ends Run after the current message; the object stays for main to delete.
	void Quit() override;
	// Asks every window in turn and quits those that agree; false at the
	// first refusal.
	bool QuitRequested() override;
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	virtual void ReadyToRun() { }
	virtual void ArgvReceived(int32 argc, char** argv) { }
	virtual void RefsReceived(BMessage* message) { }
	virtual void AboutRequested() { }
	virtual void Pulse() { }
	// Before each start's ArgvReceived, RefsReceived or B_SILENT_RELAUNCH:
	// what the launcher gave that start so that its window may take the
	// focus (empty when it gave nothing). Whoever shows windows uses it.
	virtual void ActivationReceived(const LaunchActivation& activation) { }

	const char* Signature() const { return fSignature.c_str(); }

	// Windows register themselves; the list is in creation order. Safe from
	// any thread.
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;
	// A messenger to the index-th window: unlike the pointer WindowAt gives,
	// it stays safe to use after the window has quit.
	BMessenger WindowMessengerAt(int32 index) const;
	// Calls visit for each window while no window can finish quitting, so
	// the pointer is valid during the call. The visit must not block or lock
	// a window; it returns false to stop.
	void VisitWindows(const std::function<bool(BWindow*)>& visit) const;
	// The window the user had active last among those accept takes (called
	// as VisitWindows calls); of windows never active, the newest. Invalid
	// when accept takes none.
	BMessenger LastActiveWindow(const std::function<bool(BWindow*)>& accept) const;

	// The executable's built-in resources.
	static BResources* AppResources();

	// Tests and the launch path set the words instead of /proc/self/cmdline.
	void SetLaunchArguments(const std::vector<std::string>& argv);
	// This start's own activation; the constructor takes it from the
	// environment and removes it there, so that nothing started later
	// inherits it.
	const LaunchActivation& Activation() const { return fActivation; }
	// True when this start serves later starts' hand-overs.
	bool IsLaunchServer() const;

	// Window bookkeeping, used by BWindow only.
	void _RegisterWindow(BWindow* window, BLooper* asLooper);
	void _UnregisterWindow(BWindow* window);
	// order: when the display saw the activation, which can differ from
	// when the window's thread got to it; 0 takes the next count.
	void _WindowActivated(BWindow* window, int64 order);

private:
	struct WindowEntry {
		BWindow* window;
		BLooper* looper;
		int32 token;
		// When it was last activated, in the display's order; 0 for never.
		int64 activated = 0;
	};

	void _StartSingleLaunch();
	std::vector<std::string> _LaunchWords() const;
	// ArgvReceived and RefsReceived for a start's words; relative paths are
	// taken from folder.
	enum class LaunchOrigin { kThisStart, kLaterStart };
	void _DeliverLaunch(const std::vector<std::string>& words, const std::string& folder,
	    const LaunchActivation& activation, LaunchOrigin origin);
	void _DeliverArgv(BMessage* message);
	// The token of the first registered window not yet in asked, or -1.
	int32 _NextWindowToAsk(const std::vector<int32>& asked) const;
	bool _AskWindow(int32 token);

	std::string fSignature;
	std::vector<std::string> fArguments;
	bool fHasArguments = false;
	LaunchActivation fActivation;
	mutable std::mutex fWindowLock;
	std::vector<WindowEntry> fWindows;
	int64 fActivations = 0;
	std::unique_ptr<LaunchChannel> fLaunchChannel;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
