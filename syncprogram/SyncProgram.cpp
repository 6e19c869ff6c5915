#include "syncprogram/SyncProgram.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <interface/Screen.h>

#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "sync/DavClient.h"
#include "sync/PasswordSource.h"
#include "sync/SyncConfig.h"
#include "sync/SyncEngine.h"
#include "sync/SyncState.h"

namespace {

bool
Sync(const std::string& configPath, SyncSummary* summary, std::string* problem)
{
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

} // namespace

SyncReport
SyncProgram::SyncOnce(const std::string& configPath)
{
	SyncReport report;
	report.synced = Sync(configPath, &report.summary, &report.problem);
	return report;
}

int
SyncProgram::Print()
{
	SyncReport report = SyncOnce(SyncConfig::DefaultPath());
	const SyncSummary& summary = report.summary;
	for (size_t at = report.synced ? 0 : 1; at < summary.problems.size(); at++)
		std::fprintf(stderr, "people-zem: %s\n", summary.problems[at].c_str());
	if (!report.synced)
		std::fprintf(stderr, "people-zem: sync failed: %s\n", report.problem.c_str());
	std::printf("sync: %s\n", summary.Line().c_str());
	std::fflush(stdout);
	return report.synced ? 0 : 1;
}

int
SyncProgram::Report(const std::string& configPath)
{
	std::string bytes = SyncOnce(configPath).Flatten();
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return 1;
		done += size_t(written);
	}
	return 0;
}
