/*
 * Runs the main thread's loop, turns the words of a start into messages, and keeps the list of
 * windows. The constructor settles single launch and may end the process there. Run delivers this
 * start's words and then B_READY_TO_RUN before it enters the loop; words of later starts arrive as
 * LaunchChannel::kMsgHandOver and go through the same _DeliverLaunch. The window list is shared
 * between threads and guarded by fWindowLock.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/LaunchChannel.h>
#include <app/LooperPort.h>
#include <app/Message.h>
#include <storage/EntryRef.h>
#include <support/TextFile.h>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

std::string
CurrentFolder()
{
	char folder[PATH_MAX];
	// A folder that getcwd cannot give, for instance one with a path longer than the buffer,
	// becomes the root.
	return getcwd(folder, sizeof(folder)) != nullptr ? folder : "/";
}

std::vector<std::string>
CommandLine()
{
	std::string bytes;
	TextFile::Read("/proc/self/cmdline", &bytes);
	std::vector<std::string> words;
	size_t start = 0;
	while (start < bytes.size()) {
		// Words are separated by zero bytes: "app", 0, "a.txt", 0 gives two words. Two zeros in a
		// row give an empty word, so argument positions are kept.
		size_t end = bytes.find('\0', start);
		if (end == std::string::npos)
			end = bytes.size();
		words.push_back(bytes.substr(start, end - start));
		start = end + 1;
	}
	return words;
}

// The word as a path to a plain file, relative words taken from folder.
bool
RefForWord(const std::string& word, const std::string& folder, entry_ref* ref)
{
	if (word.empty())
		return false;
	// "a.txt" with folder "/home" becomes "/home/a.txt". stat follows symbolic links, so a link to
	// a plain file counts, while folders and devices are refused.
	std::string path = word[0] == '/' ? word : folder + "/" + word;
	struct stat st;
	if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	return get_ref_for_path(path.c_str(), ref) == B_OK;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BApplication(signature, B_SINGLE_LAUNCH)
{ }

BApplication::BApplication(const char* signature, uint32 launchFlags)
    : BApplication(signature, launchFlags, std::vector<std::string>())
{ }

BApplication::BApplication(
    const char* signature, uint32 launchFlags, const std::vector<std::string>& arguments)
    : BLooper("application")
    , fSignature(signature != nullptr ? signature : "")
    , fArguments(arguments)
    , fHasArguments(!arguments.empty())
    , fActivation(LaunchWire::ActivationFromEnvironment())
{
	unsetenv("DESKTOP_STARTUP_ID");
	unsetenv("XDG_ACTIVATION_TOKEN");
	// Both globals are set before _StartSingleLaunch, which hands be_app_messenger to the channel.
	be_app = this;
	be_app_messenger = BMessenger(this);
	// The mask drops unrelated flags: B_MULTIPLE_LAUNCH with B_BACKGROUND_APP is 0x5, and 0x5 &
	// 0x3 is 0x1, so no channel is started.
	if ((launchFlags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH)
		_StartSingleLaunch();
}

BApplication::~BApplication()
{
	// The channel's thread posts to us; it goes first.
	fLaunchChannel.reset();
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

void
BApplication::_StartSingleLaunch()
{
	fLaunchChannel = std::make_unique<LaunchChannel>(fSignature.c_str());
	bool handedOver = false;
	// handedOver and status are separate answers. Handed over means this process ends, with the
	// status choosing the exit code; an error without a hand-over means it runs on without a
	// channel.
	status_t status = fLaunchChannel->Start(
	    _LaunchWords(), CurrentFolder(), be_app_messenger, &handedOver, fActivation);
	if (handedOver) {
		// Unconfirmed words may still be shown there, so never here.
		if (status != B_OK)
			printf("launch: %s\n", fLaunchChannel->ErrorText().c_str());
		exit(status == B_OK ? 0 : 1);
	}
	if (status != B_OK) {
		printf("launch: %s; running on its own\n", fLaunchChannel->ErrorText().c_str());
		fLaunchChannel.reset();
	}
}

bool
BApplication::IsLaunchServer() const
{
	return fLaunchChannel != nullptr && fLaunchChannel->IsServing();
}

void
BApplication::SetLaunchArguments(const std::vector<std::string>& argv)
{
	// Reaches only Run: the constructor has already done any hand-over with the earlier words. An
	// empty list counts as given here, whereas in the constructor it means reading the command
	// line.
	fArguments = argv;
	fHasArguments = true;
}

std::vector<std::string>
BApplication::_LaunchWords() const
{
	return fHasArguments ? fArguments : CommandLine();
}

// #pragma mark - The loop

thread_id
BApplication::Run()
{
	fThreadId = find_thread();
	fRunning = true;
	// The constructor left the looper locked, as every looper's is.
	if (IsLocked())
		Unlock();
	Lock();
	_DeliverLaunch(_LaunchWords(), CurrentFolder(), fActivation, LaunchOrigin::kThisStart);
	if (!fQuitting) {
		BMessage ready(B_READY_TO_RUN);
		DispatchMessage(&ready, this);
	}
	// Read under the lock, as Quit sets it under the lock from any thread. A Quit from a launch
	// hook thus skips the loop altogether.
	bool quitting = fQuitting;
	Unlock();
	if (!quitting)
		_Loop();
	fPort->UnlockAll();
	fRunning = false;
	return fThreadId;
}

void
BApplication::Quit()
{
	// The loop notices after the current message; nothing is deleted.
	if (!Lock())
		return;
	fQuitting = true;
	Unlock();
	// Wakes a loop that is waiting for its next message, so that it looks at the flag.
	WakeUp();
}

void
BApplication::_DeliverLaunch(const std::vector<std::string>& words, const std::string& folder,
    const LaunchActivation& activation, LaunchOrigin origin)
{
	ActivationReceived(activation);
	// The first word is the program's name, so one word means no arguments. A later start then
	// sends only B_SILENT_RELAUNCH; for this start neither argv nor refs follow, and Run goes on
	// to ReadyToRun.
	if (origin == LaunchOrigin::kLaterStart && words.size() <= 1) {
		BMessage relaunch(B_SILENT_RELAUNCH);
		DispatchMessage(&relaunch, this);
		return;
	}
	if (words.size() > 1) {
		BMessage argv(B_ARGV_RECEIVED);
		for (const std::string& word : words)
			argv.AddString("argv", word);
		argv.AddInt32("argc", int32(words.size()));
		argv.AddString("cwd", folder);
		DispatchMessage(&argv, this);
	}
	// ArgvReceived may have called Quit, and then no files are to be opened.
	if (fQuitting)
		return;
	BMessage refs(B_REFS_RECEIVED);
	// Skips the program's name. For "app -v a.txt" argv has three words, while refs holds only
	// a.txt unless a file called "-v" exists in the folder.
	for (size_t i = 1; i < words.size(); i++) {
		entry_ref ref;
		if (RefForWord(words[i], folder, &ref))
			refs.AddRef("refs", &ref);
	}
	if (!refs.IsEmpty())
		DispatchMessage(&refs, this);
}

void
BApplication::_DeliverArgv(BMessage* message)
{
	std::vector<std::string> words;
	std::string word;
	for (int32 i = 0; message->FindString("argv", i, &word) == B_OK; i++)
		words.push_back(word);
	std::vector<char*> argv;
	// Pointers are taken only once words is complete, since a growing vector may move its strings.
	// They are valid only during the ArgvReceived call.
	for (std::string& each : words)
		argv.push_back(each.data());
	// Closes the array with a null as main's argv has; the count passed on leaves it out.
	argv.push_back(nullptr);
	ArgvReceived(int32(words.size()), argv.data());
}

void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
	case B_ARGV_RECEIVED:
		_DeliverArgv(message);
		return;
	case B_REFS_RECEIVED:
		RefsReceived(message);
		return;
	case B_READY_TO_RUN:
		ReadyToRun();
		return;
	case B_ABOUT_REQUESTED:
		AboutRequested();
		return;
	case B_PULSE:
		Pulse();
		return;
	case LaunchChannel::kMsgHandOver: {
		std::vector<std::string> words;
		std::string word;
		for (int32 i = 0; message->FindString("argv", i, &word) == B_OK; i++)
			words.push_back(word);
		LaunchActivation activation { message->GetString("startup_id", ""),
			message->GetString("activation_token", "") };
		_DeliverLaunch(
		    words, message->GetString("cwd", "/"), activation, LaunchOrigin::kLaterStart);
		return;
	}
	default:
		BLooper::DispatchMessage(message, handler);
	}
}

void
BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

// #pragma mark - Windows

bool
BApplication::QuitRequested()
{
	// Tokens, not positions: windows come and go while we ask, and none is
	// asked twice.
	std::vector<int32> asked;
	for (int32 token = _NextWindowToAsk(asked); token >= 0; token = _NextWindowToAsk(asked)) {
		asked.push_back(token);
		// A refusal does not undo anything: windows that agreed earlier have already quit.
		if (!_AskWindow(token))
			return false;
	}
	return true;
}

int32
BApplication::_NextWindowToAsk(const std::vector<int32>& asked) const
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	for (const WindowEntry& entry : fWindows) {
		if (std::find(asked.begin(), asked.end(), entry.token) == asked.end())
			return entry.token;
	}
	return -1;
}

bool
BApplication::_AskWindow(int32 token)
{
	// Locking through the port is safe even if the window is deleted while
	// we wait; a window that went meanwhile has agreed by going.
	std::shared_ptr<LooperPort> port = _PortForToken(token);
	if (port == nullptr || port->Lock() != B_OK)
		return true;
	BLooper* looper = nullptr;
	{
		// Looked up again because the window may have unregistered during the wait for its lock.
		// The list lock is released before QuitRequested runs, so that window code may use the
		// list itself.
		std::lock_guard<std::mutex> lock(fWindowLock);
		for (const WindowEntry& entry : fWindows) {
			if (entry.token == token)
				looper = entry.looper;
		}
	}
	if (looper == nullptr || port->IsClosed()) {
		port->Unlock();
		return true;
	}
	if (!looper->QuitRequested()) {
		port->Unlock();
		return false;
	}
	// Quit is called with the window locked and ends it, so unlike the branches above there is no
	// Unlock.
	looper->Quit();
	return true;
}

int32
BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	return int32(fWindows.size());
}

BWindow*
BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	if (index < 0 || size_t(index) >= fWindows.size())
		return nullptr;
	return fWindows[index].window;
}

BMessenger
BApplication::WindowMessengerAt(int32 index) const
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	if (index < 0 || size_t(index) >= fWindows.size())
		return BMessenger();
	// Built while the list lock is held, so the window cannot unregister before the messenger is
	// made.
	return BMessenger(fWindows[index].looper);
}

void
BApplication::VisitWindows(const std::function<bool(BWindow*)>& visit) const
{
	// The mutex is not recursive, so visit must not call back into the window list, not even
	// CountWindows.
	std::lock_guard<std::mutex> lock(fWindowLock);
	for (const WindowEntry& entry : fWindows) {
		if (!visit(entry.window))
			return;
	}
}

void
BApplication::_RegisterWindow(BWindow* window, BLooper* asLooper)
{
	if (window == nullptr || asLooper == nullptr)
		return;
	std::lock_guard<std::mutex> lock(fWindowLock);
	for (const WindowEntry& entry : fWindows) {
		// A second registration changes nothing: the window keeps its place and its activation
		// count.
		if (entry.window == window)
			return;
	}
	fWindows.push_back(WindowEntry { window, asLooper, asLooper->Token() });
}

BMessenger
BApplication::LastActiveWindow(const std::function<bool(BWindow*)>& accept) const
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	const WindowEntry* last = nullptr;
	for (const WindowEntry& entry : fWindows) {
		// Equal counts (never active): the later one, which is newer.
		if (accept(entry.window) && (last == nullptr || entry.activated >= last->activated))
			last = &entry;
	}
	return last != nullptr ? BMessenger(last->looper) : BMessenger();
}

void
BApplication::_WindowActivated(BWindow* window, int64 order)
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	// With fActivations at 5, order 0 becomes 6. If order 4 is then handled late for a window at
	// 2, that window moves to 4 and the counter stays at 6.
	if (order <= 0)
		order = fActivations + 1;
	fActivations = std::max(fActivations, order);
	for (WindowEntry& entry : fWindows) {
		// A late-handled older activation never hides a newer one.
		if (entry.window == window)
			entry.activated = std::max(entry.activated, order);
	}
}

void
BApplication::_UnregisterWindow(BWindow* window)
{
	std::lock_guard<std::mutex> lock(fWindowLock);
	// Waiting for the lock here keeps the pointers valid during VisitWindows. The remaining
	// entries keep their creation order, and an unknown window is ignored.
	std::erase_if(fWindows, [window](const WindowEntry& entry) { return entry.window == window; });
}
