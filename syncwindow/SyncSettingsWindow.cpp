/*
 * Shows the sync settings and, on OK, posts them to the application. With no password typed,
 * _Apply posts the fields and the window quits at once. Otherwise _KeepPassword starts a thread
 * that passes the password to the sync program through Keep and sends the answer back as kMsgKept;
 * _Kept then joins the thread and either applies and quits or shows the reason. Views are read and
 * changed only on the window's side; the thread works on copies of the strings.
 */
#include "syncwindow/SyncSettingsWindow.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Alert.h>
#include <interface/InterfaceDefs.h>
#include <interface/PushButton.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <interface/View.h>
#include <support/FileDescriptor.h>
#include <support/SpawnedChild.h>

#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "sync/PasswordSource.h"

namespace {

constexpr uint32 kWindowFlags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS;
constexpr float kWidth = 480;
constexpr float kMargin = 10;
constexpr float kRow = 28;
constexpr float kDivider = 130;
// Five fields, the hint, the status line and the buttons: 8 rows of 28 and two margins of 10 make
// the window 244 high.
constexpr int32 kRows = 8;

const char*
Text(const char* key)
{
	return gPrefs->GetText(key, false);
}

} // namespace

SyncSettingsWindow::SyncSettingsWindow(
    const SyncConfig& config, const std::string& status, const std::string& syncProgram)
    : BWindow(BRect(60, 60, 60 + kWidth, 60 + kMargin * 2 + kRow * kRows), Text("SyncWindow"),
        B_TITLED_WINDOW, kWindowFlags)
    , fConfig(config)
    , fSyncProgram(syncProgram)
{
	_Build(status);
}

SyncSettingsWindow::~SyncSettingsWindow()
{
	// Destroying a std::thread that is still joinable ends the whole process, so the join cannot
	// be left out.
	if (fKeeper.joinable())
		fKeeper.join();
}

BTextControl*
SyncSettingsWindow::_AddField(
    BView* parent, float top, const char* name, const char* key, const std::string& text)
{
	BRect frame(kMargin, top, kWidth - kMargin, top + kRow - 6);
	auto* field = new BTextControl(frame, name, Text(key), text.c_str(), nullptr);
	field->SetDivider(kDivider);
	parent->AddChild(field);
	return field;
}

void
SyncSettingsWindow::_Build(const std::string& status)
{
	BView* panel = new BView(Bounds(), "syncview", B_FOLLOW_ALL, B_WILL_DRAW);
	panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(panel);
	float top = kMargin;
	fUrl = _AddField(panel, top, "url", "Sync URL", fConfig.url);
	fUser = _AddField(panel, top += kRow, "user", "Sync User", fConfig.user);
	// Empty: the password kept before stays as it is.
	fPassword = _AddField(panel, top += kRow, "password", "Sync Password", std::string());
	fPassword->TextView()->HideTyping(true);
	fCommand = _AddField(
	    panel, top += kRow, "password-command", "Sync Password Command", fConfig.passwordCommand);
	fFolder = _AddField(panel, top += kRow, "folder", "Sync Folder", fConfig.folder);
	top += kRow;
	panel->AddChild(new BStringView(
	    BRect(kMargin, top, kWidth - kMargin, top + kRow - 8), "hint", Text("Sync Secret Hint")));
	top += kRow;
	fStatus = new BStringView(
	    BRect(kMargin, top, kWidth - kMargin, top + kRow - 8), "status", status.c_str());
	panel->AddChild(fStatus);
	float bottom = Bounds().bottom - kMargin;
	float buttonWidth = 80;
	fOK = new PushButton(
	    BRect(kWidth - kMargin - buttonWidth, bottom - 22, kWidth - kMargin, bottom), "ok",
	    Text("OK"), new BMessage(kMsgOK));
	// Cancel spans 300 to 380 and OK 390 to 470, one margin apart.
	panel->AddChild(new PushButton(BRect(kWidth - 2 * (kMargin + buttonWidth), bottom - 22,
	                                   kWidth - 2 * kMargin - buttonWidth, bottom),
	    "cancel", Text("Cancel"), new BMessage(kMsgCancel)));
	panel->AddChild(fOK);
	fOK->MakeDefault(true);
	fUrl->MakeFocus(true);
}

SyncConfig
SyncSettingsWindow::ConfigFrom(const BMessage& message, const SyncConfig& old)
{
	// Starting from the old settings keeps whatever the message does not carry. A string that is
	// present but empty does replace the old one, which is how a field gets cleared.
	SyncConfig config = old;
	config.url = message.GetString("url", old.url.c_str());
	config.user = message.GetString("user", old.user.c_str());
	config.passwordCommand = message.GetString("password-command", old.passwordCommand.c_str());
	config.folder = message.GetString("folder", old.folder.c_str());
	return config;
}

void
SyncSettingsWindow::_Apply()
{
	BMessage changed(kMsgSyncSettingsChanged);
	changed.AddString("url", fUrl->Text());
	changed.AddString("user", fUser->Text());
	changed.AddString("password-command", fCommand->Text());
	changed.AddString("folder", fFolder->Text());
	be_app->PostMessage(&changed);
}

namespace {

void
Wipe(std::string* text)
{
	// Clears the capacity and not just the size, so bytes left from a longer earlier value go too.
	// Unlike a plain memset, explicit_bzero is not optimised away.
	explicit_bzero(text->data(), text->capacity());
	text->clear();
}

} // namespace

// Runs the sync program with the password on its standard input; its
// answer, "STORED REASON".
std::string
SyncSettingsWindow::Keep(const std::string& program, const std::string& url,
    const std::string& user, std::string* password)
{
	pid_t child = 0;
	FileDescriptor output, input;
	if (program.empty()
	    || SpawnedChild::Start({ program, "--keep-password", url, user },
	           SpawnedChild::Search::kExactFile, &child, &output, &input)
	        != 0)
		return std::to_string(int(PasswordSource::Stored::kFailed))
		    + " the sync program people-zem-sync cannot be run";
	// The program reads to the end, so a short write cannot block.
	sigset_t pipeSignal, old;
	// If the child exits early, writing to its pipe raises SIGPIPE, which would by default end the
	// editor. Blocked in this thread, it leaves write to fail with EPIPE and the loop to stop.
	sigemptyset(&pipeSignal);
	sigaddset(&pipeSignal, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
	size_t done = 0;
	while (done < password->size()) {
		ssize_t written = write(input.Get(), password->data() + done, password->size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			break;
		done += size_t(written);
	}
	// Closing the pipe is the end of input the child reads up to. It must come before the reading
	// below, or both sides would wait for each other.
	input.Reset();
	struct timespec none = { 0, 0 };
	// Takes a SIGPIPE that is still pending, without waiting; otherwise it would be delivered as
	// soon as the old mask is restored.
	sigtimedwait(&pipeSignal, nullptr, &none);
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	// The password is no longer needed, and the answer may be long in coming, so it is wiped
	// before the wait.
	Wipe(password);
	std::string answer;
	char buffer[512];
	for (;;) {
		ssize_t got = read(output.Get(), buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		// The size is tested before appending, so an answer grows to at most 4096 + 512 bytes.
		if (got <= 0 || answer.size() > 4096)
			break;
		answer.append(buffer, size_t(got));
	}
	SpawnedChild::Wait(child);
	return answer;
}

// The password goes to the Secret Service through the sync program, on a
// thread of its own; the settings follow once it is kept.
void
SyncSettingsWindow::_KeepPassword()
{
	// A joinable thread means a password is still being kept or its kMsgKept is not handled yet. A
	// second OK is dropped then, since assigning over a joinable thread would end the process.
	if (fKeeper.joinable())
		return;
	fOK->SetEnabled(false);
	std::string password = fPassword->Text();
	fKeeper = std::thread(
	    [program = fSyncProgram, url = std::string(fUrl->Text()), user = std::string(fUser->Text()),
	        password, window = BMessenger(this)]() mutable {
		    std::string answer = Keep(program, url, user, &password);
		    // Keep returns early, without wiping, when the program cannot be started; this covers
		    // that path.
		    Wipe(&password);
		    char* end = nullptr;
		    // "2 some reason" and a newline give stored 2 and the problem "some reason". An answer
		    // without a leading number counts as failed and is shown whole; an empty one gets a
		    // text of its own below.
		    long stored = std::strtol(answer.c_str(), &end, 10);
		    if (end == answer.c_str())
			    stored = long(PasswordSource::Stored::kFailed);
		    std::string problem = end != nullptr && *end == ' ' ? std::string(end + 1) : answer;
		    while (!problem.empty() && problem.back() == '\n')
			    problem.pop_back();
		    if (problem.empty() && stored != long(PasswordSource::Stored::kYes))
			    problem = "the sync program gave no answer";
		    BMessage kept(kMsgKept);
		    kept.AddInt32("stored", int32(stored));
		    kept.AddString("problem", problem);
		    window.SendMessage(&kept);
	    });
	// The thread has its own copy, so this one can go without waiting for it.
	Wipe(&password);
}

void
SyncSettingsWindow::_Kept(const BMessage* message)
{
	// Sending kMsgKept is the last thing the thread does, so this join is short. It also makes
	// fKeeper free for another try.
	fKeeper.join();
	auto stored = PasswordSource::Stored(
	    message->GetInt32("stored", int32(PasswordSource::Stored::kFailed)));
	if (stored == PasswordSource::Stored::kYes) {
		// Posting comes before Quit because _Apply reads the text fields, which go away with the
		// window.
		_Apply();
		Quit();
		return;
	}
	fOK->SetEnabled(true);
	std::string text = stored == PasswordSource::Stored::kNoService
	    ? std::string(Text("Sync No Secret Service"))
	    : FormatTemplate(Text("Sync Password Not Kept"), message->GetString("problem", ""));
	fStatus->SetText(text.c_str());
	// The line is short; an alert shows the whole reason.
	BAlert* alert = new BAlert("sync", text.c_str(), Text("OK"));
	// Go with a null invoker returns at once, so the window keeps handling messages while the
	// alert is open.
	alert->Go(nullptr);
}

void
SyncSettingsWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgOK:
		if (fPassword->TextView()->TextLength() > 0) {
			_KeepPassword();
			return;
		}
		_Apply();
		Quit();
		return;
	case kMsgKept:
		_Kept(message);
		return;
	case kMsgCancel:
		// Cancelling does not stop a password being kept: the destructor waits for it, but the
		// settings are not posted.
		Quit();
		return;
	default:
		BWindow::MessageReceived(message);
	}
}
