// Reads and writes vCard files for the windows, on a thread of its own, so
// that no window waits for the disk: imports files into the people folder
// as the terminal's --import does, writes the card of one person, and
// writes the cards of many Person files to one file.
// Jobs run one after another; each posts its outcome to the target. Only
// one import runs in the process at a time, so two never both create the
// contact of one UID. It shows nothing itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <app/Messenger.h>

#include "vcard/ContactRecord.h"
#include "vcard/VCard.h"

class BMessage;

class VCardWorker {
public:
	// An import's outcome: "created", "updated", "unchanged" and "skipped"
	// (int32 counts), one "file" per file read and one "problem" line per
	// skipped card or unreadable file, at most kMaxProblems of them, and
	// "more_problems" (int32) for those left out.
	static constexpr uint32 kMsgImported = FourCC("VWim");
	// An export's outcome: "status" (int32), "path", and "problem" for a
	// remark on a card still written or a file left out.
	static constexpr uint32 kMsgExported = FourCC("VWex");
	static constexpr int32 kMaxProblems = 8;
	// The title of the alert that reports an import.
	static constexpr const char* kSummaryTitle = "vCard import";

	struct ExportJob {
		// The values shown, changed ones included.
		ContactRecord record;
		// The 1024 palette indices of the large icon shown.
		std::string largeIcon;
		// The person's file, whose UID and kept properties the card
		// carries; empty for a person not yet saved.
		std::string sourcePath;
		std::string targetPath;
		VCardVersion version = VCardVersion::k40;
	};

	// folder: where imported contacts go.
	VCardWorker(BMessenger target, std::string folder);
	// Waits for the job under way; jobs not yet begun are dropped.
	~VCardWorker();

	VCardWorker(const VCardWorker&) = delete;
	VCardWorker& operator=(const VCardWorker&) = delete;

	void Import(std::vector<std::string> paths);
	void Export(ExportJob job);
	// The cards of the Person files, in that order, into one file; a file
	// that cannot be read is left out and named as a problem.
	void ExportFiles(std::vector<std::string> paths, std::string targetPath, VCardVersion version);

	// What an alert says of an import's outcome, in the current language.
	static std::string SummaryText(const BMessage& imported);

private:
	void _Queue(std::function<void()> job);
	void _Loop();
	void _RunImport(const std::vector<std::string>& paths) const;
	void _RunExport(const ExportJob& job) const;
	void _RunExportFiles(const std::vector<std::string>& paths, const std::string& targetPath,
	    VCardVersion version) const;
	void _SendExported(
	    status_t status, const std::string& path, const std::vector<std::string>& problems) const;

	BMessenger fTarget;
	std::string fFolder;
	std::mutex fLock;
	std::condition_variable fWake;
	std::deque<std::function<void()>> fJobs;
	bool fQuit = false;
	std::thread fThread;
};
