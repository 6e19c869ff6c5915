// Every sync of one running program with one address book: the settings
// are read again before each sync, the password is asked for once (a
// password command may prompt) and kept in memory only, and the HTTP
// connection stays open between syncs; the state stays in memory while
// its file is unchanged, and the folder is not scanned again while nothing
// in it changed. New settings, or a server that refuses the password,
// drop the password and the connection, so the next sync asks afresh.
#pragma once

#include <memory>
#include <string>

#include <support/GraphicsDefs.h>

#include "sync/FolderWatch.h"
#include "sync/SyncConfig.h"
#include "sync/SyncEngine.h"
#include "sync/SyncMemory.h"

class DavClient;

class SyncSession {
public:
	// largeIcon, miniIcon and palette as SyncEngine takes them.
	SyncSession(std::string configPath, std::string statePath, std::string largeIcon,
	    std::string miniIcon, const rgb_color* palette);
	~SyncSession();

	SyncSession(const SyncSession&) = delete;
	SyncSession& operator=(const SyncSession&) = delete;

	// One sync; false with the reason.
	bool Run(SyncSummary* summary, std::string* problem);

	// How many times the password was fetched, for those who check that
	// a prompt does not come at every sync.
	int32 PasswordFetches() const { return fFetches; }

private:
	bool Ready(std::string* problem);
	void Forget();

	std::string fConfigPath;
	std::string fStatePath;
	std::string fLargeIcon;
	std::string fMiniIcon;
	const rgb_color* fPalette;
	// The settings the client was made for, as text.
	std::string fConfigText;
	SyncConfig fConfig;
	std::unique_ptr<DavClient> fClient;
	std::unique_ptr<FolderWatch> fWatch;
	SyncMemory fMemory;
	int32 fFetches = 0;
};
