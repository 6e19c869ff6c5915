#include "app/SyncCommand.h"

#include <cstdio>
#include <cstring>

#include <interface/Screen.h>

#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "sync/DavClient.h"
#include "sync/PasswordSource.h"
#include "sync/SyncEngine.h"
#include "sync/SyncState.h"

bool
SyncCommand::Wanted(int argc, const char* const* argv)
{
	for (int at = 1; at < argc; at++) {
		if (std::strcmp(argv[at], "--sync") == 0)
			return true;
	}
	return false;
}

bool
SyncCommand::SyncOnce(const std::string& configPath, SyncSummary* summary, std::string* problem)
{
	*summary = SyncSummary();
	SyncConfig config;
	if (!config.Load(configPath, problem))
		return false;
	std::string password;
	if (!config.user.empty()
	    && !PasswordSource::Fetch(
	        config.passwordCommand, config.url, config.user, &password, problem))
		return false;
	std::string statePath = SyncState::DefaultPath();
	if (statePath.empty()) {
		*problem = "there is no folder for the sync state";
		return false;
	}
	DavClient client(config, std::move(password));
	SyncEngine engine(config, &client, statePath,
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon), system_colors()->color_list);
	return engine.Run(summary, problem);
}

int
SyncCommand::Run()
{
	SyncSummary summary;
	std::string problem;
	bool synced = SyncOnce(SyncConfig::DefaultPath(), &summary, &problem);
	for (size_t at = synced ? 0 : 1; at < summary.problems.size(); at++)
		std::fprintf(stderr, "people-zem: %s\n", summary.problems[at].c_str());
	if (!synced)
		std::fprintf(stderr, "people-zem: sync failed: %s\n", problem.c_str());
	std::printf("sync: %s\n", summary.Line().c_str());
	std::fflush(stdout);
	return synced ? 0 : 1;
}
