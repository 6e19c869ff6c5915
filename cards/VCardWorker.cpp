/*
 * Runs imports and exports as queued jobs on one background thread and posts a message to the
 * target as each ends. The public methods wrap their arguments in a closure for _Queue, and _Loop
 * takes the closures out in order. fLock guards the queue, fQuit and the starting of the thread,
 * and is not held while a job runs. The jobs themselves are const and work on their own copies of
 * the arguments. SummaryText later turns an import's message into the text of an alert.
 */
#include "cards/VCardWorker.h"

#include <app/Message.h>
#include <interface/Screen.h>
#include <storage/Node.h>
#include <storage/TemporaryFile.h>

#include "cards/CardExport.h"
#include "cards/CardFiles.h"
#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardExporter.h"
#include "vcard/VCardImporter.h"
#include "vcard/VCardMapping.h"

namespace {

// One import at a time in the whole process.
std::mutex&
ImportLock()
{
	// Shared by all workers, since each window's worker has a thread and an fLock of its own.
	static std::mutex lock;
	return lock;
}

std::string
BaseName(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gathers the outcome of one import into its message. Count and Problem may be called in any
// order; Finish comes last, once, because it adds the totals.
class ImportTally {
public:
	explicit ImportTally(BMessage* message)
	    : fMessage(message)
	{ }

	void Count(ImportOutcome::Kind kind) { fCounts[int(kind)]++; }

	void Problem(const std::string& text)
	{
		// Counts on past the limit while adding no more text: 10 problems give 8 lines, and Finish
		// reports 10 - 8 = 2 more.
		if (fProblems++ < VCardWorker::kMaxProblems)
			fMessage->AddString("problem", text);
	}

	void Finish()
	{
		// In the order of the values of ImportOutcome::Kind, which Count uses as the index; a
		// change to one needs the same change to the other.
		static const char* const kNames[] = { "created", "updated", "unchanged", "skipped" };
		for (int kind = 0; kind < 4; kind++)
			fMessage->AddInt32(kNames[kind], fCounts[kind]);
		if (fProblems > VCardWorker::kMaxProblems)
			fMessage->AddInt32("more_problems", fProblems - VCardWorker::kMaxProblems);
	}

private:
	BMessage* fMessage;
	int32 fCounts[4] = {};
	int32 fProblems = 0;
};

} // namespace

VCardWorker::VCardWorker(BMessenger target, std::string folder)
    : fTarget(target)
    , fFolder(std::move(folder))
{ }

VCardWorker::~VCardWorker()
{
	{
		// fQuit is set under the lock so that _Loop cannot miss it between testing its condition
		// and going to sleep. The lock is given up before the join, as _Loop needs it to see
		// fQuit.
		std::lock_guard<std::mutex> lock(fLock);
		fQuit = true;
		fJobs.clear();
	}
	fWake.notify_all();
	if (fThread.joinable())
		fThread.join();
}

void
VCardWorker::Import(std::vector<std::string> paths)
{
	_Queue([this, paths = std::move(paths)] { _RunImport(paths); });
}

void
VCardWorker::Export(ExportJob job)
{
	_Queue([this, job = std::move(job)] { _RunExport(job); });
}

void
VCardWorker::ExportFiles(
    std::vector<std::string> paths, std::string targetPath, VCardVersion version)
{
	// The closure owns its strings, since the caller has usually returned before the job runs.
	_Queue([this, paths = std::move(paths), targetPath = std::move(targetPath), version] {
		_RunExportFiles(paths, targetPath, version);
	});
}

void
VCardWorker::_Queue(std::function<void()> job)
{
	{
		// Held over the test, the push and the start of the thread, so that two callers cannot
		// start two threads.
		std::lock_guard<std::mutex> lock(fLock);
		if (fQuit)
			return;
		fJobs.push_back(std::move(job));
		// The thread starts with the first job: most windows never need it.
		if (!fThread.joinable())
			fThread = std::thread([this] { _Loop(); });
	}
	fWake.notify_one();
}

void
VCardWorker::_Loop()
{
	for (;;) {
		std::function<void()> job;
		{
			std::unique_lock<std::mutex> lock(fLock);
			// The condition is tested before sleeping, so a job queued before the thread got here
			// is not missed.
			fWake.wait(lock, [this] { return fQuit || !fJobs.empty(); });
			if (fQuit)
				return;
			job = std::move(fJobs.front());
			fJobs.pop_front();
		}
		// Runs without the lock, so a window can queue another job without waiting for this one.
		job();
	}
}

void
VCardWorker::_RunImport(const std::vector<std::string>& paths) const
{
	BMessage done(kMsgImported);
	ImportTally tally(&done);
	// Taken before Scan, so that an import waiting here scans the folder only after the other has
	// put its contacts there.
	std::lock_guard<std::mutex> one(ImportLock());
	VCardImporter importer(fFolder, PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon));
	status_t status = importer.Scan();
	if (status != B_OK)
		tally.Problem(fFolder + ": " + BStatusString(status));
	// A failed scan reads no file, yet the message is still sent, with zero counts and the one
	// problem.
	for (size_t i = 0; status == B_OK && i < paths.size(); i++) {
		std::string name = BaseName(paths[i]);
		// Added before the read, so a file that cannot be read is named in the summary too.
		done.AddString("file", name);
		std::string bytes;
		status_t read = CardFiles::Read(paths[i], &bytes);
		if (read != B_OK) {
			tally.Problem(name + ": " + BStatusString(read));
			continue;
		}
		importer.Import(bytes, [&](const ImportOutcome& outcome) {
			tally.Count(outcome.kind);
			if (outcome.kind == ImportOutcome::Kind::kSkipped)
				tally.Problem(name + ":" + std::to_string(outcome.line) + ": " + outcome.reason);
		});
	}
	tally.Finish();
	fTarget.SendMessage(&done);
}

void
VCardWorker::_RunExport(const ExportJob& job) const
{
	ContactRecord record = job.record;
	SidecarEntries attributes;
	// The values shown win over those on disk; only the UID and the kept properties come from the
	// file. If it cannot be read, those of the job's record stay.
	if (!job.sourcePath.empty() && ContactFile::ReadAll(job.sourcePath, &attributes) == B_OK) {
		ContactRecord stored = ContactFile::FromAttributes(attributes);
		record.uid = stored.uid;
		record.kept = stored.kept;
	}
	if (record.uid.empty()) {
		record.uid = VCardMapping::NewUid();
		// Kept on the file, so that importing the card again updates it.
		BNode node(job.sourcePath.c_str());
		if (!job.sourcePath.empty() && node.InitCheck() == B_OK)
			node.WriteAttr(
			    ContactFile::kUidAttribute, B_RAW_TYPE, 0, record.uid.data(), record.uid.size());
	}
	VCardExporter exporter(job.version, system_colors()->color_list);
	std::string bytes;
	std::string problem;
	exporter.ExportRecord(record, job.largeIcon, &bytes, &problem);
	status_t status
	    = TemporaryFile::WriteAtomically(job.targetPath, bytes.data(), bytes.size(), 0644);
	_SendExported(status, job.targetPath,
	    problem.empty() ? std::vector<std::string>() : std::vector<std::string> { problem });
}

void
VCardWorker::_RunExportFiles(const std::vector<std::string>& paths, const std::string& targetPath,
    VCardVersion version) const
{
	std::vector<CardExport::Card> cards
	    = CardExport::Files(paths, version, CardExport::Choice::kEveryFile);
	std::string bytes;
	std::vector<std::string> problems;
	// Files returns one card per path in the same order, so index serves for both cards and paths.
	for (size_t index = 0; index < cards.size(); index++) {
		const CardExport::Card& card = cards[index];
		if (card.status != B_OK)
			problems.push_back(BaseName(paths[index]) + ": " + BStatusString(card.status));
		else if (!card.problem.empty())
			problems.push_back(BaseName(paths[index]) + ": " + card.problem);
		bytes += card.bytes;
	}
	status_t status = TemporaryFile::WriteAtomically(targetPath, bytes.data(), bytes.size(), 0644);
	_SendExported(status, targetPath, problems);
}

void
VCardWorker::_SendExported(
    status_t status, const std::string& path, const std::vector<std::string>& problems) const
{
	BMessage done(kMsgExported);
	done.AddInt32("status", status);
	done.AddString("path", path);
	// Only the first kMaxProblems are sent; the message carries no count of the rest.
	for (size_t index = 0; index < problems.size() && index < size_t(kMaxProblems); index++)
		done.AddString("problem", problems[index]);
	fTarget.SendMessage(&done);
}

// Builds the heading with the file names, a line for each of the four counts, then after a blank
// line the problems and how many were left out.
std::string
VCardWorker::SummaryText(const BMessage& imported)
{
	std::string files;
	std::string file;
	// FindString fails at the first index past the last value, which ends the loop.
	for (int32 i = 0; imported.FindString("file", i, &file) == B_OK; i++)
		files += (i > 0 ? ", " : "") + file;
	std::string text = FormatTemplate(gPrefs->GetText("Import Done", false), files.c_str());
	static const char* const kCounts[][2]
	    = { { "created", "Import Created" }, { "updated", "Import Updated" },
		      { "unchanged", "Import Unchanged" }, { "skipped", "Import Skipped" } };
	for (const auto& count : kCounts) {
		std::string number = std::to_string(imported.GetInt32(count[0], 0));
		text += "\n" + FormatTemplate(gPrefs->GetText(count[1], false), number.c_str());
	}
	std::string problem;
	for (int32 i = 0; imported.FindString("problem", i, &problem) == B_OK; i++)
		text += (i == 0 ? "\n\n" : "\n") + problem;
	int32 more = imported.GetInt32("more_problems", 0);
	if (more > 0)
		text += "\n"
		    + FormatTemplate(gPrefs->GetText("Import More", false), std::to_string(more).c_str());
	return text;
}
