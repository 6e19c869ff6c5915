// The application object: the main thread's loop, the launch hooks, the
// list of windows, and the hand-over of a second launch (single launch).
#pragma once

#include <string>
#include <vector>

#include "Looper.h"
#include "Messenger.h"

class BResources;
class BWindow;

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	~BApplication() override;

	// Runs the loop in the calling (main) thread: ArgvReceived and
	// RefsReceived come before ReadyToRun. Returns once the application quit.
	thread_id Run() override;
	void Quit() override;
	bool QuitRequested() override;
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	virtual void ReadyToRun() {}
	virtual void ArgvReceived(int32 argc, char** argv) {}
	virtual void RefsReceived(BMessage* message) {}
	virtual void AboutRequested() {}
	virtual void Pulse() {}

	const char* Signature() const { return fSignature.c_str(); }

	// Windows register themselves; the list is in creation order.
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// The executable's built-in resources.
	static BResources* AppResources();

	// Tests and the launch path set the words instead of /proc/self/cmdline.
	void SetLaunchArguments(const std::vector<std::string>& argv);

	// Window bookkeeping, used by BWindow only.
	void _RegisterWindow(BWindow* window, BLooper* asLooper);
	void _UnregisterWindow(BWindow* window);

private:
	std::string fSignature;
	std::vector<std::string> fArguments;
	bool fHasArguments = false;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
