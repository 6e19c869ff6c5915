/*
 * Keeps one sync program running and talks to it over two pipes: a request byte goes in, a length
 * line and a report come back. Sync drives the exchange: it starts the program when none runs,
 * asks, then reads and unpacks the report. When the exchange fails it calls Stop, which sets
 * fChild to -1, so the next Sync begins with a new program. No lock guards the child and its two
 * descriptors.
 */
#include "app/SyncChild.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <support/SpawnedChild.h>

#include "app/SyncCommand.h"
#include "sync/SyncReport.h"

namespace {

// A report is a few hundred bytes and a line per problem.
constexpr size_t kMaxReportSize = 16 << 20;

} // namespace

SyncChild::SyncChild(std::string configPath)
    : fConfigPath(std::move(configPath))
{ }

SyncChild::~SyncChild() { Stop(); }

void
SyncChild::Stop()
{
	// The order matters: the closed input tells the program to end, and the closed output keeps it
	// from blocking on a full pipe, so the wait after them can finish.
	fInput.Reset();
	fOutput.Reset();
	if (fChild > 0)
		SpawnedChild::Wait(fChild);
	fChild = -1;
}

bool
SyncChild::Start(std::string* problem)
{
	std::string path = SyncCommand::ProgramPath();
	if (path.empty()) {
		*problem = "the sync program people-zem-sync is not installed with people-zem";
		return false;
	}
	int error = SpawnedChild::Start({ path, "--serve", fConfigPath },
	    SpawnedChild::Search::kExactFile, &fChild, &fOutput, &fInput);
	if (error != 0) {
		fChild = -1;
		*problem = "cannot run the sync program " + path + ": " + std::strerror(error);
		return false;
	}
	return true;
}

// One byte asks for a sync. A program that ended would raise SIGPIPE,
// which must not end the editor: it is held back on this thread and
// taken away.
bool
SyncChild::Ask()
{
	sigset_t pipeSignal, old;
	sigemptyset(&pipeSignal);
	sigaddset(&pipeSignal, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
	char request = 1;
	ssize_t written;
	do
		written = write(fInput.Get(), &request, 1);
	while (written < 0 && errno == EINTR);
	if (written < 0 && errno == EPIPE) {
		// With a zero timeout this only takes the SIGPIPE already pending, which would otherwise
		// strike when the old mask returns.
		struct timespec none = { 0, 0 };
		sigtimedwait(&pipeSignal, nullptr, &none);
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	return written == 1;
}

// "LENGTH\n" and the report's bytes.
bool
SyncChild::ReadReport(std::string* bytes)
{
	std::string length;
	char c = 0;
	// Read byte by byte, so that nothing of the report is taken with the length. "300\n" announces
	// 300 bytes; twelve characters without a newline end the loop and are refused below.
	while (length.size() < 12) {
		ssize_t got = read(fOutput.Get(), &c, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		if (c == '\n')
			break;
		length += c;
	}
	if (c != '\n' || length.empty() || length.find_first_not_of("0123456789") != std::string::npos)
		return false;
	size_t size = std::strtoull(length.c_str(), nullptr, 10);
	if (size > kMaxReportSize)
		return false;
	bytes->resize(size);
	size_t done = 0;
	while (done < size) {
		ssize_t got = read(fOutput.Get(), bytes->data() + done, size - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		done += size_t(got);
	}
	return true;
}

bool
SyncChild::Sync(SyncSummary* summary, std::string* problem)
{
	*summary = SyncSummary();
	if (fChild < 0 && !Start(problem))
		return false;
	std::string bytes;
	SyncReport report;
	if (!Ask() || !ReadReport(&bytes) || !report.Unflatten(bytes)) {
		// Started again at the next sync.
		Stop();
		*problem = "the sync program ended without a report";
		return false;
	}
	*summary = report.summary;
	*problem = report.problem;
	// False here still comes with a whole report, so the program is kept running for the next
	// sync.
	return report.synced;
}
