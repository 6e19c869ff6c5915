/*
 * Runs syncs through a SyncSession and turns the outcome into output for a person or for the
 * calling process. Sync runs a session and gathers its result in a SyncReport, which Print writes
 * as text and Report and Serve send flattened through WriteAll. Serve keeps one session for all
 * its syncs, while SyncOnce makes a new one per call. KeepPassword runs no sync: it hands standard
 * input to PasswordSource.
 */
#include "syncprogram/SyncProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include <interface/Screen.h>

#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "sync/PasswordSource.h"
#include "sync/SyncConfig.h"
#include "sync/SyncSession.h"
#include "sync/SyncState.h"

namespace {

std::unique_ptr<SyncSession>
NewSession(const std::string& configPath)
{
	return std::make_unique<SyncSession>(configPath, SyncState::DefaultPath(),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon), system_colors()->color_list);
}

bool
WriteAll(const std::string& bytes)
{
	size_t done = 0;
	// write may take only part of the bytes, as a pipe can, so done moves on until all are out; an
	// interrupted call is repeated.
	while (done < bytes.size()) {
		ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return false;
		done += size_t(written);
	}
	return true;
}

SyncReport
Sync(SyncSession* session)
{
	SyncReport report;
	report.synced = session->Run(&report.summary, &report.problem);
	return report;
}

} // namespace

SyncReport
SyncProgram::SyncOnce(const std::string& configPath)
{
	return Sync(NewSession(configPath).get());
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
	return WriteAll(SyncOnce(configPath).Flatten()) ? 0 : 1;
}

int
SyncProgram::KeepPassword(const std::string& url, const std::string& user)
{
	std::string password;
	// Reserving the limit up front keeps append from reallocating, which would leave unwiped
	// pieces of the password in freed memory.
	password.reserve(4096);
	char buffer[512];
	for (;;) {
		ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0 || password.size() + size_t(got) > 4096)
			break;
		password.append(buffer, size_t(got));
	}
	explicit_bzero(buffer, sizeof(buffer));
	std::string problem;
	PasswordSource::Stored stored = PasswordSource::StoreSecret(url, user, password, &problem);
	PasswordSource::Wipe(&password);
	// The exit status tells only whether the answer was written; the outcome itself is the leading
	// number.
	return WriteAll(std::to_string(int(stored)) + " " + problem + "\n") ? 0 : 1;
}

int
SyncProgram::Serve(const std::string& configPath)
{
	std::unique_ptr<SyncSession> session = NewSession(configPath);
	for (;;) {
		char request = 0;
		ssize_t got = read(STDIN_FILENO, &request, 1);
		if (got < 0 && errno == EINTR)
			continue;
		// The editor closed its end: it goes, or has new settings.
		if (got <= 0)
			return 0;
		std::string bytes = Sync(session.get()).Flatten();
		// The length counts the report alone: a 120-byte report goes out as 120, a newline and
		// then those 120 bytes.
		if (!WriteAll(std::to_string(bytes.size()) + "\n" + bytes))
			return 1;
	}
}
