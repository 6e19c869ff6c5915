/*
 * Finds the sync program and runs it in one of two ways: Run replaces the present process with it,
 * SyncOnce starts it as a child and waits for its report. SyncOnce reads the output to its end,
 * collects the exit status and only then unpacks the bytes. A failure on the way gives false and a
 * reason; otherwise the result and the reason are those of the report itself.
 */
#include "app/SyncCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <support/FileDescriptor.h>
#include <support/InstalledFile.h>
#include <support/SpawnedChild.h>

#include "sync/SyncReport.h"

namespace {

const char* const kProgramName = "people-zem-sync";
// A report is a few hundred bytes and a line per problem.
constexpr size_t kMaxReportSize = 16 << 20;

std::string
NotInstalled()
{
	return std::string("the sync program ") + kProgramName + " is not installed with people-zem";
}

// All the child writes, until it closes its end.
bool
ReadAll(int fd, std::string* bytes)
{
	char buffer[4096];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		// Zero is the end of the output and a success; a negative count is a read error.
		if (got <= 0)
			return got == 0;
		if (bytes->size() + size_t(got) > kMaxReportSize)
			return false;
		bytes->append(buffer, size_t(got));
	}
}

// Expects the status of a child that has ended. An exit with 0 but an unreadable report gives
// "ended with status 0".
std::string
Ending(int status)
{
	if (WIFSIGNALED(status))
		return std::string("ended by signal ") + strsignal(WTERMSIG(status));
	return "ended with status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

bool
SyncCommand::Wanted(int argc, const char* const* argv)
{
	for (int at = 1; at < argc; at++) {
		if (std::strcmp(argv[at], "--sync") == 0)
			return true;
	}
	return false;
}

std::string
SyncCommand::ProgramPath()
{
	return InstalledFile::Find(ZEM_INSTALL_LIBEXECDIR "/people-zem",
	    ZEM_INSTALL_FULL_LIBEXECDIR "/people-zem", kProgramName);
}

int
SyncCommand::Run()
{
	std::string path = ProgramPath();
	if (path.empty()) {
		std::fprintf(stderr, "people-zem: sync failed: %s\n", NotInstalled().c_str());
		return 1;
	}
	// A successful execv discards this process's stdio buffers, so what they hold must go out
	// first.
	std::fflush(nullptr);
	char* const argv[] = { const_cast<char*>(kProgramName), nullptr };
	execv(path.c_str(), argv);
	std::fprintf(
	    stderr, "people-zem: sync failed: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
	return 1;
}

bool
SyncCommand::SyncOnce(const std::string& configPath, SyncSummary* summary, std::string* problem)
{
	*summary = SyncSummary();
	std::string path = ProgramPath();
	if (path.empty()) {
		*problem = NotInstalled();
		return false;
	}
	pid_t child = 0;
	FileDescriptor output;
	int error = SpawnedChild::Start(
	    { path, "--report", configPath }, SpawnedChild::Search::kExactFile, &child, &output);
	if (error != 0) {
		*problem = "cannot run the sync program " + path + ": " + std::strerror(error);
		return false;
	}
	std::string bytes;
	bool complete = ReadAll(output.Get(), &bytes);
	// ReadAll may have given up early, at the size limit; closing this end keeps the child from
	// blocking on a full pipe while Wait waits for it.
	output.Reset();
	int status = SpawnedChild::Wait(child);
	SyncReport report;
	if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !report.Unflatten(bytes)) {
		*problem = "the sync program gave no report (" + Ending(status) + ")";
		return false;
	}
	*summary = report.summary;
	*problem = report.problem;
	return report.synced;
}
