// The sync settings as a small window: server URL, user name, a password
// (typed hidden and kept in the desktop's Secret Service, never in the
// settings), the password command (empty: the Secret Service) and the
// contacts folder, with the outcome of the last sync. It reads and writes
// no file and talks to no server: it is handed the settings and posts the
// new ones to the application (kMsgSyncSettingsChanged) on OK, once a
// password typed is kept; when it cannot be, the window stays and says why.
#pragma once

#include <string>
#include <thread>

#include <interface/Window.h>

#include "sync/SyncConfig.h"

class BStringView;
class BTextControl;
class PushButton;

class SyncSettingsWindow : public BWindow {
public:
	// To the application: open the window.
	static constexpr uint32 kMsgShowSyncSettings = FourCC("PZsy");
	// To the application, with "url", "user", "password-command" and
	// "folder" strings.
	static constexpr uint32 kMsgSyncSettingsChanged = FourCC("PZsc");

	// status: one line on the last sync, shown as it is; syncProgram: the
	// sync program, which keeps a password typed in the Secret Service (so
	// the keyring library never loads into the editor).
	SyncSettingsWindow(
	    const SyncConfig& config, const std::string& status, const std::string& syncProgram);
	// Waits for a password being kept.
	~SyncSettingsWindow() override;

	void MessageReceived(BMessage* message) override;

	// The settings of such a message over the old ones.
	static SyncConfig ConfigFrom(const BMessage& message, const SyncConfig& old);

private:
	static constexpr uint32 kMsgOK = FourCC("SYok");
	static constexpr uint32 kMsgCancel = FourCC("SYcn");
	static constexpr uint32 kMsgKept = FourCC("SYkp");

	void _Build(const std::string& status);
	BTextControl* _AddField(
	    BView* parent, float top, const char* name, const char* key, const std::string& text);
	void _Apply();
	void _KeepPassword();
	static std::string Keep(const std::string& program, const std::string& url,
	    const std::string& user, std::string* password);
	void _Kept(const BMessage* message);

	SyncConfig fConfig;
	std::string fSyncProgram;
	BTextControl* fUrl = nullptr;
	BTextControl* fUser = nullptr;
	BTextControl* fPassword = nullptr;
	BTextControl* fCommand = nullptr;
	BTextControl* fFolder = nullptr;
	BStringView* fStatus = nullptr;
	PushButton* fOK = nullptr;
	// Talks to the Secret Service, which may take its time (an unlock
	// prompt), off the window's thread.
	std::thread fKeeper;
};
