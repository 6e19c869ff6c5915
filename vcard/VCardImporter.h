// Imports vCards into a folder of Person files. A card whose UID a file of
// the folder holds updates that file in place, all or nothing, unless it
// would change nothing; any other card becomes a new Person file named
// from its name ("Name 2" and on when another contact has the name), with
// the given icons and the Person file type. New files are built beside
// their names and appear whole: a batch of them is flushed to disk once,
// then each is renamed into place without replacing anything, then the
// folder is flushed. Outcomes are reported in the order of the cards, each
// once it is final. It knows nothing of windows or of the command line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <storage/AttributeSidecar.h>
#include <support/SupportDefs.h>

#include "vcard/ContactRecord.h"

class TemporaryFile;

struct ImportOutcome {
	enum class Kind { kCreated, kUpdated, kUnchanged, kSkipped };

	Kind kind = Kind::kSkipped;
	// Of the card's BEGIN:VCARD; for a skipped card, of what is wrong.
	int32 line = 0;
	std::string name;
	std::string path;
	std::string reason;
};

class VCardImporter {
public:
	typedef std::function<void(const ImportOutcome&)> Reporter;

	// largeIcon and miniIcon are the 1024 and 256 palette indices new
	// contacts get.
	VCardImporter(std::string folder, std::string largeIcon, std::string miniIcon);
	~VCardImporter();

	// Makes the folder when missing and learns its names and UIDs.
	status_t Scan();
	// Every card of the bytes; report is called once per card (and once
	// for text that is no card), all before it returns.
	void Import(std::string_view bytes, const Reporter& report);

	// One record, imported as a card of it would be; fileName, when not
	// empty, names a new file instead of the record's name. Outcomes reach
	// report as they become final, the last ones by Finish.
	void Add(const ContactRecord& record, const std::string& fileName, const Reporter& report);
	void Finish(const Reporter& report) { Flush(report); }

	void SetBatchSize(size_t size) { fBatchSize = size; }
	const std::string& Folder() const { return fFolder; }

private:
	struct Staged;

	void ImportRecord(const ContactRecord& record, int32 line, const std::string& fileName,
	    const Reporter& report);
	void Update(const std::string& path, const ContactRecord& record, ImportOutcome* outcome);
	status_t Stage(
	    const ContactRecord& record, const std::string& fileName, ImportOutcome* outcome);
	status_t WriteNew(const TemporaryFile& file, const ContactRecord& record);
	status_t StoreOverflow(const TemporaryFile& file, const SidecarEntries& overflow);
	std::string FreeName(const std::string& name) const;
	void Publish(Staged* staged);
	void Flush(const Reporter& report);

	std::string fFolder;
	std::string fLargeIcon;
	std::string fMiniIcon;
	size_t fBatchSize = 500;
	std::set<std::string> fNames;
	std::map<std::string, std::string> fUids;
	std::vector<std::unique_ptr<Staged>> fStaged;
	// Outcomes not yet reported, in card order; those of staged files are
	// final only once the batch is flushed.
	std::vector<ImportOutcome> fPending;
};
