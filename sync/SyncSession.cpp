#include "sync/SyncSession.h"

#include "sync/DavClient.h"
#include "sync/PasswordSource.h"

SyncSession::SyncSession(std::string configPath, std::string statePath, std::string largeIcon,
    std::string miniIcon, const rgb_color* palette)
    : fConfigPath(std::move(configPath))
    , fStatePath(std::move(statePath))
    , fLargeIcon(std::move(largeIcon))
    , fMiniIcon(std::move(miniIcon))
    , fPalette(palette)
{ }

SyncSession::~SyncSession() = default;

void
SyncSession::Forget()
{
	// The client wipes the password it holds.
	fClient.reset();
	fConfigText.clear();
	fWatch.reset();
	fMemory.Forget();
}

// The client for the current settings, made (and the password fetched)
// only when there is none for them yet.
bool
SyncSession::Ready(std::string* problem)
{
	SyncConfig config;
	if (!config.Load(fConfigPath, problem)) {
		Forget();
		return false;
	}
	std::string text = config.Text();
	if (fClient != nullptr && text == fConfigText)
		return true;
	Forget();
	std::string password;
	if (!config.user.empty()) {
		fFetches++;
		bool fetched = PasswordSource::Fetch(
		    config.passwordCommand, config.url, config.user, &password, problem);
		if (!fetched) {
			PasswordSource::Wipe(&password);
			return false;
		}
	}
	fConfig = config;
	fConfigText = text;
	fClient = std::make_unique<DavClient>(config, password);
	PasswordSource::Wipe(&password);
	fWatch = std::make_unique<FolderWatch>(config.folder);
	return true;
}

bool
SyncSession::Run(SyncSummary* summary, std::string* problem)
{
	*summary = SyncSummary();
	if (fStatePath.empty()) {
		*problem = "there is no folder for the sync state";
		return false;
	}
	if (!Ready(problem))
		return false;
	fClient->ClearRefusal();
	// Looked at before the sync, so that a change made while it runs is
	// seen by the next one.
	fMemory.folderWatched = fWatch->Look(&fMemory.changedFiles);
	SyncEngine engine(
	    fConfig, fClient.get(), fStatePath, fLargeIcon, fMiniIcon, fPalette, &fMemory);
	bool synced = engine.Run(summary, problem);
	// A password the server refused is asked for again next time: the
	// user may have changed it meanwhile.
	if (fClient->PasswordRefused())
		Forget();
	return synced;
}
