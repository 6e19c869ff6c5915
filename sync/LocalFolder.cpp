/*
 * Reads the contact files of one folder into a map by UID, and writes and trashes such files. Scan
 * builds the map afresh and Rescan updates it for a few names; both go through Look, which takes
 * the record of the last sync if inode and change time still match and otherwise reads the file.
 * Writes wait in fWaiting until the importer reports an outcome, when Report calls their Done;
 * Flush has the importer finish what is pending.
 */
#include "sync/LocalFolder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include <storage/AttributeTransaction.h>
#include <storage/FindDirectory.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>

#include "sync/Trash.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardMapping.h"

namespace {

constexpr int64 kTrustedAgeNs = int64(2) * 1000 * 1000 * 1000;

int64
Nanoseconds(const struct timespec& time)
{
	return int64(time.tv_sec) * 1000 * 1000 * 1000 + time.tv_nsec;
}

// Only the leading bytes are compared, so a type stored with its terminating null matches too.
bool
IsPerson(const SidecarEntries& attributes)
{
	auto type = attributes.find("BEOS:TYPE");
	return type != attributes.end()
	    && type->second.bytes.compare(0, std::strlen(kPersonFileType), kPersonFileType) == 0;
}

// Dot files, a companion of attributes among them, and files being
// written are no contacts.
bool
IsHidden(const std::string& name)
{
	return name.empty() || name[0] == '.' || TemporaryFile::IsTemporaryName(name);
}

} // namespace

LocalFolder::LocalFolder(std::string folder, std::string largeIcon, std::string miniIcon)
    : fFolder(std::move(folder))
    , fLargeIcon(std::move(largeIcon))
    , fMiniIcon(std::move(miniIcon))
{ }

LocalFolder::~LocalFolder() = default;

void
LocalFolder::Stamp(LocalContact* contact)
{
	struct stat st;
	contact->inode = 0;
	contact->changeTime = 0;
	if (StorageIO::Stat(contact->path.c_str(), &st) != 0)
		return;
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	contact->inode = uint64(st.st_ino);
	int64 changed = Nanoseconds(st.st_ctim);
	// A change younger than two seconds is noted as 0, which Look never matches: another write so
	// soon after could leave the same time stamp. A file changed 1 second ago is read again next
	// time; one changed 5 seconds ago is read again only if it changes.
	contact->changeTime = Nanoseconds(now) - changed >= kTrustedAgeNs ? changed : 0;
}

status_t
LocalFolder::GiveUid(LocalContact* contact)
{
	// Set in memory even if the commit fails, so callers drop the contact on an error.
	contact->record.uid = VCardMapping::NewUid();
	AttributeTransaction transaction;
	transaction.Set(ContactFile::kUidAttribute, B_RAW_TYPE, contact->record.uid);
	return transaction.Commit(contact->path);
}

status_t
LocalFolder::Read(const std::string& name, LocalContact* contact, bool* person)
{
	contact->name = name;
	contact->path = fFolder + "/" + name;
	SidecarEntries attributes;
	status_t status = ContactFile::ReadAll(contact->path, &attributes);
	*person = status == B_OK && IsPerson(attributes);
	if (!*person)
		return status;
	contact->record = ContactFile::FromAttributes(attributes);
	if (contact->record.uid.empty())
		status = GiveUid(contact);
	// Comes last because giving a UID can itself change the file's times.
	Stamp(contact);
	return status;
}

bool
LocalFolder::Look(const std::string& name, const std::map<std::string, const SyncEntry*>& known,
    LocalContact* contact, std::vector<std::string>* problems)
{
	contact->name = name;
	contact->path = fFolder + "/" + name;
	auto noted = known.find(name);
	struct stat st;
	if (noted != known.end() && noted->second->changeTime != 0
	    && StorageIO::Stat(contact->path.c_str(), &st) == 0
	    && uint64(st.st_ino) == noted->second->inode
	    && Nanoseconds(st.st_ctim) == noted->second->changeTime) {
		contact->record = noted->second->local;
		contact->inode = noted->second->inode;
		contact->changeTime = noted->second->changeTime;
		return true;
	}
	bool person = false;
	status_t status = Read(name, contact, &person);
	// An error together with person means a contact that could not be given its UID. Other read
	// errors leave person false and add no problem.
	if (status != B_OK && person)
		problems->push_back(contact->path + ": " + BStatusString(status));
	return status == B_OK && person;
}

status_t
LocalFolder::Scan(const std::map<std::string, const SyncEntry*>& known,
    std::map<std::string, LocalContact>* contacts, std::vector<std::string>* problems)
{
	contacts->clear();
	status_t status = create_directory(fFolder.c_str(), 0777);
	if (status != B_OK)
		return status;
	DIR* dir = StorageIO::OpenDir(fFolder.c_str());
	if (dir == nullptr)
		return BStatusFromErrno(errno);
	while (struct dirent* entry = StorageIO::ReadDir(dir)) {
		std::string name = entry->d_name;
		// Some file systems do not tell the type; such entries go on to Look.
		if (IsHidden(name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
			continue;
		LocalContact contact;
		if (!Look(name, known, &contact, problems))
			continue;
		// A copied file keeps the UID of its original: the copy becomes a
		// contact of its own, and the file the last sync noted keeps it.
		auto same = contacts->find(contact.record.uid);
		if (same != contacts->end()) {
			auto noted = known.find(name);
			// If "Ann copy" is read before the known "Ann", it already holds the UID in the map;
			// the swap gives that place to "Ann" and leaves the copy in contact, to get a new UID.
			if (noted != known.end() && noted->second->local.uid == contact.record.uid)
				std::swap(same->second, contact);
			if (GiveUid(&contact) != B_OK) {
				problems->push_back(contact.path + ": cannot be given a UID of its own");
				continue;
			}
			Stamp(&contact);
		}
		std::string uid = contact.record.uid;
		contacts->emplace(uid, std::move(contact));
	}
	StorageIO::CloseDir(dir);
	return B_OK;
}

void
LocalFolder::DropNonContacts(std::set<std::string>* names)
{
	std::erase_if(*names, [](const std::string& name) { return IsHidden(name); });
}

bool
LocalFolder::Rescan(const std::set<std::string>& names,
    const std::map<std::string, const SyncEntry*>& known,
    std::map<std::string, LocalContact>* contacts, std::vector<std::string>* problems)
{
	if (names.size() > kMaxRescanNames)
		return false;
	for (const std::string& name : names) {
		// The map is keyed by UID, so the old entry is searched by name. It goes before the file
		// is looked at, which also removes files deleted since. erase invalidates the iterator,
		// hence the break.
		for (auto at = contacts->begin(); at != contacts->end(); ++at) {
			if (at->second.name == name) {
				contacts->erase(at);
				break;
			}
		}
		struct stat st;
		std::string path = fFolder + "/" + name;
		if (IsHidden(name) || StorageIO::Lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
			continue;
		LocalContact contact;
		if (!Look(name, known, &contact, problems))
			continue;
		// The map is half updated then and needs a full Scan. Renaming "Bob" to "Al" ends here,
		// since "Al" comes first while "Bob" still holds the UID; "Al" to "Bob" goes through.
		if (contacts->count(contact.record.uid) != 0)
			return false;
		std::string uid = contact.record.uid;
		contacts->emplace(uid, std::move(contact));
	}
	return true;
}

void
LocalFolder::Report(const ImportOutcome& outcome)
{
	if (fWaiting.empty())
		return;
	// Taken off the queue before done is called, so the queue is consistent if done calls Write.
	// Pairing is by order alone: the importer has to report once for each Add, in turn.
	auto [record, done] = std::move(fWaiting.front());
	fWaiting.pop_front();
	if (outcome.kind == ImportOutcome::Kind::kSkipped) {
		done(nullptr, outcome.reason);
		return;
	}
	LocalContact contact;
	contact.path = outcome.path;
	contact.name = outcome.path.substr(outcome.path.rfind('/') + 1);
	contact.record = record;
	Stamp(&contact);
	// The contact lives only for this call; done must copy what it keeps.
	done(&contact, std::string());
}

void
LocalFolder::Write(const ContactRecord& record, const std::string& fileName, Done done)
{
	if (fImporter == nullptr) {
		fImporter = std::make_unique<VCardImporter>(fFolder, fLargeIcon, fMiniIcon);
		status_t status = fImporter->Scan();
		if (status != B_OK) {
			// Dropping the importer makes the next Write create one and scan again.
			fImporter.reset();
			done(nullptr, fFolder + ": " + BStatusString(status));
			return;
		}
	}
	// Queued before Add, so that Report finds the entry even if the outcome comes during the call.
	fWaiting.emplace_back(record, std::move(done));
	fImporter->Add(record, fileName, [this](const ImportOutcome& outcome) { Report(outcome); });
}

void
LocalFolder::Flush()
{
	if (fImporter != nullptr)
		fImporter->Finish([this](const ImportOutcome& outcome) { Report(outcome); });
}

status_t
LocalFolder::Trash(const LocalContact& contact)
{
	std::string trashed;
	// Before :: only types and namespaces are looked up, so this Trash is not the method itself.
	return Trash::Move(contact.path, &trashed);
}
