/*
 * Creates or updates Person files from contact records and reports one outcome for each. Scan must
 * run first, as it fills the maps of names and UIDs that decide between Update and Stage. Stage
 * builds a new file out of sight and queues it; Flush syncs the queue, has Publish link each file
 * to its name, and then reports the outcomes. fPending holds outcomes in input order, and staged
 * files refer to theirs by index, so both lists are emptied together.
 */
#include "vcard/VCardImporter.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeIndex.h>
#include <storage/AttributeSidecar.h>
#include <storage/AttributeStore.h>
#include <storage/AttributeTransaction.h>
#include <storage/FindDirectory.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/FileDescriptor.h>

#include "base/PersonText.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr const char* kUnnamed = "Unnamed contact";

std::string
Join(const std::string& folder, const std::string& name)
{
	return folder + "/" + name;
}

// The mode a file created now gets: 0666 less the process's umask, read
// once (it is asked for without changing it).
mode_t
ReadNewFileMode()
{
	// This value stands when /proc cannot be read and gives mode 0644.
	mode_t mask = 022;
	if (FILE* status = std::fopen("/proc/self/status", "re")) {
		char line[256];
		while (std::fgets(line, sizeof(line), status) != nullptr) {
			unsigned int value = 0;
			// The mask is printed in octal: "Umask: 0027" gives 0666 & ~027 = 0640.
			if (std::sscanf(line, "Umask: %o", &value) == 1)
				mask = mode_t(value);
		}
		std::fclose(status);
	}
	return 0666 & ~mask;
}

// What the file is named after: the name, else the company or e-mail.
std::string
NameOf(const ContactRecord& record)
{
	for (int32 field : { kFieldName, kFieldCompany, kFieldEmail }) {
		std::string name = PersonFileName(record.fields[size_t(field)], kMaxNameBytes);
		// "." and ".." are entries of every folder and can never name a new file, so the next
		// field is tried.
		if (!name.empty() && name != "." && name != "..")
			return name;
	}
	return kUnnamed;
}

// The static is set on the first call; a later change of the process's umask has no effect on the
// mode.
mode_t
NewFileMode()
{
	static const mode_t mode = ReadNewFileMode();
	return mode;
}

std::string
Reason(const char* what, status_t status)
{
	return std::string(what) + ": " + BStatusString(status);
}

} // namespace

// A new file that is written but has no name in the folder yet. outcome is an index into fPending,
// not a pointer, because that vector may reallocate while it grows.
struct VCardImporter::Staged {
	TemporaryFile file;
	std::string uid;
	size_t outcome = 0;
};

VCardImporter::VCardImporter(std::string folder, std::string largeIcon, std::string miniIcon)
    : fFolder(std::move(folder))
    , fLargeIcon(std::move(largeIcon))
    , fMiniIcon(std::move(miniIcon))
{ }

VCardImporter::~VCardImporter() = default;

status_t
VCardImporter::Scan()
{
	status_t status = create_directory(fFolder.c_str(), 0777);
	if (status != B_OK)
		return status;
	DIR* dir = StorageIO::OpenDir(fFolder.c_str());
	if (dir == nullptr)
		return BStatusFromErrno(errno);
	while (struct dirent* entry = StorageIO::ReadDir(dir)) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		// Every entry counts as a taken name, folders and links included, since a new file cannot
		// be linked over any of them.
		fNames.insert(name);
		// Some filesystems do not report entry types, so DT_UNKNOWN is examined too.
		if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
			continue;
		std::string uid = ContactFile::ReadUid(Join(fFolder, name));
		// emplace keeps the first entry: when two files hold the same UID, the one read first gets
		// the updates.
		if (!uid.empty())
			fUids.emplace(uid, name);
	}
	StorageIO::CloseDir(dir);
	return B_OK;
}

void
VCardImporter::Import(std::string_view bytes, const Reporter& report)
{
	for (const VCardReadItem& item : VCardReader::Read(bytes)) {
		if (item.ok) {
			ImportRecord(VCardMapping::FromCard(item.card), item.line, std::string(), report);
			continue;
		}
		// kind stays at its default, kSkipped. The outcome waits in fPending with the others
		// instead of being reported now, which keeps the reports in input order.
		ImportOutcome outcome;
		outcome.line = item.problemLine;
		outcome.reason = item.problem;
		fPending.push_back(outcome);
	}
	Flush(report);
}

void
VCardImporter::Add(const ContactRecord& record, const std::string& fileName, const Reporter& report)
{
	ImportRecord(record, 0, fileName, report);
}

void
VCardImporter::ImportRecord(
    const ContactRecord& record, int32 line, const std::string& fileName, const Reporter& report)
{
	ImportOutcome outcome;
	outcome.line = line;
	outcome.name = record.fields[kFieldName];
	// fUids also lists staged files, as Stage enters their UIDs, so a UID repeated within one
	// import is found here.
	auto known = fUids.find(record.uid);
	if (known != fUids.end()) {
		for (const auto& staged : fStaged) {
			// The earlier card of this UID must be in place first.
			if (staged->uid == record.uid) {
				Flush(report);
				break;
			}
		}
		Update(Join(fFolder, known->second), record, &outcome);
		fPending.push_back(outcome);
		return;
	}
	status_t status = Stage(record, fileName, &outcome);
	// Only a failure is queued here; on success Stage has already put the outcome in fPending.
	if (status != B_OK) {
		outcome.kind = ImportOutcome::Kind::kSkipped;
		outcome.reason = Reason("cannot create the Person file", status);
		fPending.push_back(outcome);
		return;
	}
	// By default the 500th staged file triggers the flush.
	if (fStaged.size() >= fBatchSize)
		Flush(report);
}

// Leaves outcome->kind at kSkipped unless it gets as far as finding no difference or committing,
// so the early returns only have to set a reason.
void
VCardImporter::Update(const std::string& path, const ContactRecord& record, ImportOutcome* outcome)
{
	outcome->path = path;
	SidecarEntries before;
	status_t status = ContactFile::ReadAll(path, &before);
	if (status != B_OK) {
		outcome->reason = Reason("cannot read the contact of the same UID", status);
		return;
	}
	// A ContactRecord has no icons, so they play no part in deciding whether the file is
	// unchanged.
	if (ContactFile::FromAttributes(before) == record) {
		outcome->kind = ImportOutcome::Kind::kUnchanged;
		return;
	}
	// Sets and removals are collected first and applied by the one Commit.
	AttributeTransaction transaction;
	SidecarEntries after = ContactFile::Attributes(record);
	for (const auto& [name, value] : after)
		transaction.Set(name, value.type, value.bytes);
	// Kept parts the new record no longer needs.
	for (int32 part = 1; before.count(ContactFile::KeptPartName(part)) != 0; part++) {
		if (after.count(ContactFile::KeptPartName(part)) == 0)
			transaction.Remove(ContactFile::KeptPartName(part));
	}
	status = transaction.Commit(path);
	if (status != B_OK) {
		outcome->reason = Reason("cannot update the contact", status);
		return;
	}
	outcome->kind = ImportOutcome::Kind::kUpdated;
	AttributeIndex::NoteChangedInDefault(path.c_str());
}

// A name is taken when the folder has it or a staged file is waiting for it; staged names enter
// fNames only in Publish, so both places are searched.
std::string
VCardImporter::FreeName(const std::string& name) const
{
	bool taken = fNames.count(name) != 0;
	for (const auto& staged : fStaged)
		taken = taken || fPending[staged->outcome].path == Join(fFolder, name);
	if (!taken)
		return name;
	for (int32 number = 2;; number++) {
		// The suffix counts towards the limit: for " 2" the name may use 255 - 2 = 253 bytes.
		// Numbering starts at 2 because the plain name stands for the first.
		std::string suffix = " " + std::to_string(number);
		std::string candidate = PersonFileName(name, kMaxNameBytes - suffix.size()) + suffix;
		bool used = fNames.count(candidate) != 0;
		for (const auto& staged : fStaged)
			used = used || fPending[staged->outcome].path == Join(fFolder, candidate);
		if (!used)
			return candidate;
	}
}

status_t
VCardImporter::WriteNew(const TemporaryFile& file, const ContactRecord& record)
{
	SidecarEntries attributes = ContactFile::Attributes(record);
	attributes["BEOS:TYPE"] = SidecarValue { B_MIME_STRING_TYPE, kPersonFileType };
	attributes[ContactFile::kLargeIconAttribute] = SidecarValue { B_LARGE_ICON_TYPE, fLargeIcon };
	attributes[ContactFile::kMiniIconAttribute] = SidecarValue { B_MINI_ICON_TYPE, fMiniIcon };
	SidecarEntries overflow;
	for (const auto& [name, value] : attributes) {
		// Every type here is the one the name implies: no type table. The
		// file is new, so a value goes straight on it unless refused.
		std::string xattr;
		status_t status = AttributeIO::XattrName(name.c_str(), &xattr);
		if (status == B_OK)
			status = AttributeIO::WriteValue(
			    file.Descriptor(), xattr, value.bytes.data(), value.bytes.size());
		// A refused value is set aside for the sidecar and the loop goes on; any other error gives
		// up the whole file.
		if (AttributeIO::IsRefusal(status))
			overflow[name] = value;
		else if (status != B_OK)
			return status;
	}
	return overflow.empty() ? B_OK : StoreOverflow(file, overflow);
}

// What the filesystem refused goes to the sidecar of the name the file
// is to have, under a token the file carries, before the file appears.
status_t
VCardImporter::StoreOverflow(const TemporaryFile& file, const SidecarEntries& overflow)
{
	std::string token = AttributeStore::NewToken();
	// The link to the sidecar record goes on the file first. If even this small attribute is
	// refused, nothing could lead from the file to its overflow, so creation fails.
	if (StorageIO::Fsetxattr(
	        file.Descriptor(), AttributeIO::kSidecarLinkXattr, token.data(), token.size(), 0)
	    != 0)
		return B_ATTRIBUTE_TOO_BIG;
	std::string path = AttributeSidecar::PathFor(file.TargetPath());
	AttributeSidecar sidecar;
	status_t status = sidecar.LoadForUpdate(path);
	if (status != B_OK)
		return status;
	sidecar.EditRecord(token) = overflow;
	return sidecar.Store(path, NewFileMode());
}

// The maps and lists are changed only after the file is completely written. On an early return the
// Staged object is destroyed with its temporary file, and the caller reports the failure.
status_t
VCardImporter::Stage(
    const ContactRecord& record, const std::string& fileName, ImportOutcome* outcome)
{
	auto staged = std::make_unique<Staged>();
	std::string name = FreeName(fileName.empty() ? NameOf(record) : fileName);
	status_t status = staged->file.Create(fFolder, name, NewFileMode());
	if (status == B_OK)
		status = WriteNew(staged->file, record);
	if (status != B_OK)
		return status;
	outcome->kind = ImportOutcome::Kind::kCreated;
	outcome->path = Join(fFolder, name);
	staged->uid = record.uid;
	// The index is taken just before push_back and is therefore the position the outcome gets.
	staged->outcome = fPending.size();
	fPending.push_back(*outcome);
	// Entered before the file has its name, so that a later card with this UID becomes an update
	// and not a second file.
	fUids[record.uid] = name;
	fStaged.push_back(std::move(staged));
	return B_OK;
}

void
VCardImporter::Publish(Staged* staged)
{
	ImportOutcome& outcome = fPending[staged->outcome];
	// Undoes Join: the name starts after the folder and one slash, so with folder "/a/b" it starts
	// at index 5.
	std::string name = outcome.path.substr(fFolder.size() + 1);
	status_t status = staged->file.LinkAs(name);
	// Taken meanwhile by another program: the next free name. A sidecar
	// record written for the first name is still found from the folder.
	while (status == B_FILE_EXISTS) {
		// Recording the name makes FreeName pass over it. Numbering starts from the name just
		// refused: "Ann" is followed by "Ann 2", and if that is taken too, by "Ann 2 2".
		fNames.insert(name);
		name = FreeName(name);
		outcome.path = Join(fFolder, name);
		status = staged->file.LinkAs(name);
	}
	if (status != B_OK) {
		outcome.kind = ImportOutcome::Kind::kSkipped;
		outcome.reason = Reason("cannot put the Person file in place", status);
		// No file holds this UID now, so a later card with it has to create one instead of looking
		// for a file to update.
		fUids.erase(staged->uid);
		return;
	}
	fNames.insert(name);
	// The name may differ from the one entered by Stage, and updates find the file through this
	// map.
	fUids[staged->uid] = name;
	AttributeIndex::NoteChangedInDefault(outcome.path.c_str());
}

void
VCardImporter::Flush(const Reporter& report)
{
	if (!fStaged.empty()) {
		// One flush makes every staged file durable before any appears.
		FileDescriptor folder(StorageIO::Open(fFolder.c_str(), O_RDONLY | O_DIRECTORY));
		// syncfs writes out the whole filesystem that holds the folder, which takes one call for
		// the batch instead of one for each file.
		bool flushed = folder.IsValid() && syncfs(folder.Get()) == 0;
		for (auto& staged : fStaged) {
			if (flushed) {
				Publish(staged.get());
				continue;
			}
			ImportOutcome& outcome = fPending[staged->outcome];
			outcome.kind = ImportOutcome::Kind::kSkipped;
			outcome.reason = Reason("cannot flush the new Person files", BStatusFromErrno(errno));
			fUids.erase(staged->uid);
		}
		// The names were linked after the first sync, so the folder itself needs one of its own.
		TemporaryFile::SyncFolder(fFolder);
		fStaged.clear();
	}
	// Updates, unchanged contacts and unreadable cards were held back too, so that none is
	// reported ahead of an earlier card still staged.
	for (const ImportOutcome& outcome : fPending)
		report(outcome);
	fPending.clear();
}
