#include "sync/SyncEngine.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <support/FileDescriptor.h>

#include "base/PersonText.h"
#include "sync/ContactMerge.h"
#include "vcard/VCardExporter.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"

namespace {

// The record of a vCard's bytes, false when no card in them can be read.
bool
RecordOf(const std::string& bytes, ContactRecord* record)
{
	for (const VCardReadItem& item : VCardReader::Read(bytes)) {
		if (item.ok) {
			*record = VCardMapping::FromCard(item.card);
			return true;
		}
	}
	return false;
}

std::string
Today()
{
	char text[16];
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	strftime(text, sizeof(text), "%Y-%m-%d", &local);
	return text;
}

SyncMemory::Stamp
StampOf(const std::string& path)
{
	SyncMemory::Stamp stamp;
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return stamp;
	stamp.inode = st.st_ino;
	stamp.size = st.st_size;
	stamp.modified = int64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
	stamp.changed = int64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
	return stamp;
}

} // namespace

SyncEngine::SyncEngine(const SyncConfig& config, DavClient* client, std::string statePath,
    std::string largeIcon, std::string miniIcon, const rgb_color* palette, SyncMemory* memory)
    : fConfig(config)
    , fClient(client)
    , fBook(client, config.url)
    , fStatePath(std::move(statePath))
    , fLocal(config.folder, std::move(largeIcon), std::move(miniIcon))
    , fPalette(palette)
    , fMemory(memory)
{ }

SyncEngine::~SyncEngine() = default;

// The state as the last sync left it when nobody replaced the file since
// (a --sync of its own), else as the file holds it.
void
SyncEngine::LoadState()
{
	if (fMemory != nullptr && fMemory->haveState && StampOf(fStatePath) == fMemory->stamp) {
		fState = std::move(fMemory->state);
		fMemory->haveState = false;
		fRemembered = true;
		return;
	}
	std::string damage;
	if (!fState.Load(fStatePath, &damage)) {
		fSummary->problems.push_back(damage + "; both sides are compared afresh");
		fState = SyncState();
	}
}

bool
SyncEngine::Prepare(std::string* problem)
{
	LoadState();
	if (fState.url != fConfig.url || fState.folder != fConfig.folder) {
		fState = SyncState();
		fState.url = fConfig.url;
		fState.folder = fConfig.folder;
		fStateChanged = true;
	}
	if (!fState.book.empty())
		return true;
	fState.token.clear();
	fState.changeTag.clear();
	fStateChanged = true;
	return fBook.Discover(&fState.book, &fState.syncCollection, problem);
}

// While the book answers the change tag noted when its cards were those
// noted, nothing changed there: one cheap request instead of a report.
bool
SyncEngine::ReadTag(std::string* problem)
{
	if (!fState.syncCollection || fState.token.empty() || fState.changeTag.empty()
	    || fServerChanged)
		return true;
	std::string tag;
	if (!fBook.ChangeTag(fState.book, &tag, nullptr, problem))
		return false;
	fTagHeld = tag == fState.changeTag;
	return true;
}

bool
SyncEngine::ReadRemote(RemoteChanges* changes, std::vector<RemoteCard>* cards, std::string* problem)
{
	if (!ReadTag(problem))
		return false;
	if (fTagHeld) {
		*changes = RemoteChanges();
		changes->token = fState.token;
		return true;
	}
	if (!fBook.Changes(fState.book, fState.syncCollection, fState.token, changes, problem))
		return false;
	fTokenCurrent = true;
	std::vector<std::string> wanted;
	for (const auto& [href, etag] : changes->changed) {
		auto known = fState.entries.find(href);
		if (known == fState.entries.end() || etag.empty() || known->second.etag != etag)
			wanted.push_back(href);
	}
	std::set<std::string> missing;
	if (!fBook.Fetch(fState.book, wanted, cards, &missing, problem))
		return false;
	changes->removed.insert(missing.begin(), missing.end());
	if (changes->complete) {
		for (const auto& [href, entry] : fState.entries) {
			if (changes->changed.count(href) == 0)
				changes->removed.insert(href);
		}
	}
	return true;
}

// Before each write to the server: the change tag noted no longer stands
// for the server's cards, whatever the write's outcome.
void
SyncEngine::Wrote()
{
	fServerChanged = true;
	fTokenCurrent = false;
	if (fState.changeTag.empty())
		return;
	fState.changeTag.clear();
	fStateChanged = true;
}

// Whether the server's changes since the token are all known: those of
// its cards that changed have the ETags noted, and those gone are no
// longer noted.
bool
SyncEngine::AllNoted(const RemoteChanges& changes) const
{
	for (const auto& [href, etag] : changes.changed) {
		auto noted = fState.entries.find(href);
		if (noted == fState.entries.end() || etag.empty() || noted->second.etag != etag)
			return false;
	}
	for (const std::string& href : changes.removed) {
		if (fState.entries.count(href) != 0)
			return false;
	}
	return !changes.complete;
}

// The change tag to note after a sync that changed something, or none. A
// tag may stand for the cards only if they were known at the moment it
// was read: it is read with the sync token in one answer, and that token
// must be the one at which the cards were known. A tag read alone after
// the last listing could be of cards changed in between (and changed back
// before a later listing, on a server whose listings compare contents),
// and then hide the same change made again.
std::string
SyncEngine::SettledTag()
{
	std::string problem;
	if (!fTokenCurrent) {
		RemoteChanges since;
		if (!fBook.ChangesSince(fState.book, fState.token, &since, &problem) || !AllNoted(since))
			return std::string();
		SetToken(since.token);
	}
	std::string tag, token;
	if (!fBook.ChangeTag(fState.book, &tag, &token, &problem) || token != fState.token)
		return std::string();
	return tag;
}

void
SyncEngine::SetToken(const std::string& token)
{
	if (fState.token == token)
		return;
	fState.token = token;
	fStateChanged = true;
}

void
SyncEngine::NoteTag(bool clean)
{
	std::string tag;
	if (clean && fState.syncCollection)
		tag = fTagHeld && !fServerChanged ? fState.changeTag : SettledTag();
	if (tag == fState.changeTag)
		return;
	fState.changeTag = tag;
	fStateChanged = true;
}

void
SyncEngine::ScanLocal()
{
	// The folder was watched since the last sync looked: its contacts are
	// what that sync left, with the files changed since looked at again.
	bool remembered = fRemembered && fMemory->folderWatched && fMemory->haveLocals;
	std::set<std::string> changed;
	if (remembered) {
		fLocals = std::move(fMemory->locals);
		changed = std::move(fMemory->changedFiles);
	}
	if (fMemory != nullptr)
		fMemory->Forget();
	fLocalUnchanged = remembered && changed.empty();
	if (fLocalUnchanged)
		return;
	std::map<std::string, const SyncEntry*> known;
	for (const auto& [href, entry] : fState.entries)
		known[entry.file] = &entry;
	std::vector<std::string> problems;
	if (remembered && fLocal.Rescan(changed, known, &fLocals, &problems)) {
		fSummary->problems.insert(fSummary->problems.end(), problems.begin(), problems.end());
		return;
	}
	status_t status = fLocal.Scan(known, &fLocals, &fSummary->problems);
	if (status != B_OK)
		fFailure = fLocal.Path() + ": " + BStatusString(status);
}

void
SyncEngine::Note(const std::string& href, const std::string& etag, const std::string& card,
    const LocalContact& local)
{
	SyncEntry& entry = fState.entries[href];
	if (entry.href == href && entry.etag == etag && entry.card == card
	    && entry.local == local.record && entry.file == local.name && entry.inode == local.inode
	    && entry.changeTime == local.changeTime)
		return;
	entry.href = href;
	entry.etag = etag;
	entry.card = card;
	entry.local = local.record;
	entry.file = local.name;
	entry.inode = local.inode;
	entry.changeTime = local.changeTime;
	fStateChanged = true;
}

void
SyncEngine::Forget(const std::string& href)
{
	if (fState.entries.erase(href) != 0)
		fStateChanged = true;
}

std::string
SyncEngine::NewHref(const std::string& uid) const
{
	std::string name = uid.compare(0, 9, "urn:uuid:") == 0 ? uid.substr(9) : uid;
	for (char& c : name) {
		if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
			c = '-';
	}
	if (name.empty() || name.size() > 100 || name[0] == '.')
		name = VCardMapping::NewUid().substr(9);
	return DavClient::PathOf(fState.book) + name + ".vcf";
}

void
SyncEngine::KeepConflict(const ContactRecord& remote)
{
	ContactRecord copy = remote;
	copy.uid = VCardMapping::NewUid();
	std::string name
	    = remote.fields[kFieldName].empty() ? "Unnamed contact" : remote.fields[kFieldName];
	std::string fileName = PersonFileName(name, 200) + " (conflict " + Today() + ")";
	fSummary->conflicts++;
	fLocal.Write(copy, fileName,
	    [this, uid = copy.uid](const LocalContact* written, const std::string& problem) {
		    if (written == nullptr) {
			    fSummary->problems.push_back("the server's version cannot be kept: " + problem);
			    return;
		    }
		    fLocals[uid] = *written;
		    fClaimed.insert(uid);
		    fUploads.push_back(Upload { uid, NewHref(uid), std::string() });
	    });
}

// A contact both sides have: merged against the last sync (base), or
// compared field by field when it is new to both.
void
SyncEngine::Reconcile(const SyncEntry* base, const std::string& uid, const RemoteCard& card,
    const ContactRecord& remote)
{
	LocalContact& local = fLocals[uid];
	ContactRecord baseCard;
	bool haveBase = base != nullptr && RecordOf(base->card, &baseCard);
	MergeResult result = ContactMerge::Merge(
	    haveBase ? &base->local : nullptr, local.record, haveBase ? &baseCard : nullptr, remote);
	bool localChanged = haveBase ? local.record != base->local : true;
	bool remoteChanged = haveBase ? remote != baseCard : true;
	bool send = haveBase ? localChanged : result.merged != remote;
	if (localChanged && remoteChanged && local.record != remote)
		fSummary->merged++;
	if (!result.conflicts.empty())
		KeepConflict(remote);
	auto done = [this, card, send, uid](const LocalContact& written) {
		if (send)
			fUploads.push_back(Upload { uid, card.href, card.etag });
		else
			Note(card.href, card.etag, card.card, written);
	};
	if (result.merged == local.record) {
		done(local);
		return;
	}
	fSummary->received++;
	fLocal.Write(result.merged, std::string(),
	    [this, uid, done](const LocalContact* written, const std::string& problem) {
		    if (written == nullptr) {
			    fSummary->problems.push_back(problem);
			    return;
		    }
		    fLocals[uid] = *written;
		    done(*written);
	    });
}

// A card the folder lacks: it becomes a Person file.
void
SyncEngine::Receive(const RemoteCard& card, const ContactRecord& remote)
{
	fSummary->received++;
	fClaimed.insert(remote.uid);
	fLocal.Write(remote, std::string(),
	    [this, card, uid = remote.uid](const LocalContact* written, const std::string& problem) {
		    if (written == nullptr) {
			    fSummary->problems.push_back(problem);
			    return;
		    }
		    fLocals[uid] = *written;
		    Note(card.href, card.etag, card.card, *written);
	    });
}

void
SyncEngine::DeleteRemote(const std::string& href)
{
	SyncEntry entry = fState.entries[href];
	std::string problem;
	Wrote();
	RemoteBook::Outcome outcome = fBook.Delete(fState.book, href, entry.etag, &problem);
	if (outcome == RemoteBook::Outcome::kDone) {
		Forget(href);
		fSummary->deleted++;
		return;
	}
	if (outcome == RemoteBook::Outcome::kFailed) {
		fFailure = problem;
		return;
	}
	if (outcome == RemoteBook::Outcome::kRefused) {
		fSummary->problems.push_back(problem);
		return;
	}
	// Changed there since: it comes back here.
	RemoteCard card;
	bool missing = false;
	ContactRecord remote;
	if (!fBook.Get(fState.book, href, &card, &missing, &problem)) {
		if (missing)
			Forget(href);
		else
			fSummary->problems.push_back(problem);
		return;
	}
	if (!RecordOf(card.card, &remote)) {
		fSummary->problems.push_back("the server's vCard at " + href + " cannot be read");
		return;
	}
	Receive(card, remote);
}

void
SyncEngine::ApplyEntry(const std::string& href, const RemoteChanges& changes,
    const std::map<std::string, const RemoteCard*>& fetched)
{
	const SyncEntry& noted = fState.entries[href];
	auto found = fLocals.find(noted.local.uid);
	LocalContact* local = found != fLocals.end() ? &found->second : nullptr;
	fClaimed.insert(noted.local.uid);
	bool localChanged = local != nullptr && local->record != noted.local;
	// The common case, alike on both sides and in the same file: nothing
	// to copy.
	if (local != nullptr && !localChanged && changes.removed.count(href) == 0
	    && fetched.count(href) == 0 && local->name == noted.file && local->inode == noted.inode
	    && local->changeTime == noted.changeTime)
		return;
	// A copy: what follows may change or drop the entry.
	SyncEntry entry = noted;
	if (changes.removed.count(href) != 0) {
		if (local != nullptr && !localChanged) {
			status_t status = fLocal.Trash(*local);
			// Kept in the state, so that the next sync tries again rather
			// than send the file back as new.
			if (status != B_OK) {
				fSummary->problems.push_back(
				    local->path + ": cannot go to the trash: " + BStatusString(status));
				return;
			}
			fSummary->deleted++;
		}
		Forget(href);
		if (local != nullptr && localChanged)
			fUploads.push_back(Upload { entry.local.uid, href, std::string() });
		return;
	}
	auto changed = fetched.find(href);
	if (changed != fetched.end()) {
		ContactRecord remote;
		if (!RecordOf(changed->second->card, &remote)) {
			fSummary->problems.push_back("the server's vCard at " + href + " cannot be read");
			return;
		}
		if (local == nullptr)
			Receive(*changed->second, remote);
		else
			Reconcile(&entry, entry.local.uid, *changed->second, remote);
		return;
	}
	if (local == nullptr)
		DeleteRemote(href);
	else if (localChanged)
		fUploads.push_back(Upload { entry.local.uid, href, entry.etag });
	else
		Note(href, entry.etag, entry.card, *local);
}

void
SyncEngine::ApplyNew(const RemoteCard& card)
{
	ContactRecord remote;
	if (!RecordOf(card.card, &remote)) {
		fSummary->problems.push_back("the server's vCard at " + card.href + " cannot be read");
		return;
	}
	if (fClaimed.count(remote.uid) != 0) {
		fSummary->problems.push_back(
		    "the server's vCard at " + card.href + " has the UID of another contact");
		return;
	}
	if (fLocals.count(remote.uid) == 0) {
		Receive(card, remote);
		return;
	}
	fClaimed.insert(remote.uid);
	Reconcile(nullptr, remote.uid, card, remote);
}

// A card the server would not take as it stood: it is read again,
// merged, and sent once more.
void
SyncEngine::Retry(const Upload& upload, std::vector<Upload>* again)
{
	RemoteCard card;
	bool missing = false;
	std::string problem;
	if (!fBook.Get(fState.book, upload.href, &card, &missing, &problem)) {
		if (missing) {
			again->push_back(Upload { upload.uid, upload.href, std::string() });
			return;
		}
		fSummary->problems.push_back(problem);
		return;
	}
	ContactRecord remote;
	if (!RecordOf(card.card, &remote)) {
		fSummary->problems.push_back("the server's vCard at " + upload.href + " cannot be read");
		return;
	}
	if (upload.etag.empty() && remote.uid != upload.uid) {
		// Another contact already has that href.
		again->push_back(Upload { upload.uid, NewHref(VCardMapping::NewUid()), std::string() });
		return;
	}
	auto base = fState.entries.find(upload.href);
	size_t before = fUploads.size();
	Reconcile(base != fState.entries.end() ? &base->second : nullptr, upload.uid, card, remote);
	fLocal.Flush();
	again->insert(again->end(), fUploads.begin() + ptrdiff_t(before), fUploads.end());
	fUploads.resize(before);
}

bool
SyncEngine::Send(const Upload& upload, std::vector<Upload>* again, std::string* problem)
{
	auto local = fLocals.find(upload.uid);
	if (local == fLocals.end())
		return true;
	VCardExporter exporter(VCardVersion::k30, fPalette);
	std::string card;
	std::string remark;
	status_t status = exporter.ExportFile(local->second.path, &card, &remark);
	if (status != B_OK) {
		fSummary->problems.push_back(local->second.path + ": " + BStatusString(status));
		return true;
	}
	std::string etag;
	Wrote();
	RemoteBook::Outcome outcome
	    = fBook.Put(fState.book, upload.href, card, upload.etag, &etag, problem);
	if (outcome == RemoteBook::Outcome::kFailed)
		return false;
	if (outcome == RemoteBook::Outcome::kRefused)
		fSummary->problems.push_back(*problem);
	if (outcome == RemoteBook::Outcome::kPreconditionFailed)
		Retry(upload, again);
	if (outcome != RemoteBook::Outcome::kDone)
		return true;
	fSummary->sent++;
	Note(upload.href, etag, card, local->second);
	return true;
}

// A contact changed here since the last sync, sent with If-Match on the
// ETag then noted: the server takes it only if its copy is unchanged
// since. Any other answer leaves it to the sync that follows, which reads
// the server's changes first and merges.
void
SyncEngine::SendChangedFirst()
{
	std::vector<Upload> changed;
	for (const auto& [href, entry] : fState.entries) {
		auto local = fLocals.find(entry.local.uid);
		if (local != fLocals.end() && !entry.etag.empty() && local->second.record != entry.local)
			changed.push_back(Upload { entry.local.uid, href, entry.etag });
	}
	for (const Upload& upload : changed) {
		const LocalContact& local = fLocals[upload.uid];
		VCardExporter exporter(VCardVersion::k30, fPalette);
		std::string card, remark, etag, problem;
		if (exporter.ExportFile(local.path, &card, &remark) != B_OK)
			continue;
		Wrote();
		RemoteBook::Outcome outcome
		    = fBook.Put(fState.book, upload.href, card, upload.etag, &etag, &problem);
		if (outcome == RemoteBook::Outcome::kFailed)
			return;
		if (outcome != RemoteBook::Outcome::kDone)
			continue;
		fSummary->sent++;
		Note(upload.href, etag, card, local);
	}
}

bool
SyncEngine::SendAll(std::string* problem)
{
	// Twice at most: a card refused as changed meanwhile is merged and
	// sent once more; a second refusal waits for the next sync.
	for (int round = 0; round < 2 && !fUploads.empty(); round++) {
		std::vector<Upload> uploads;
		uploads.swap(fUploads);
		std::vector<Upload> again;
		for (const Upload& upload : uploads) {
			if (!Send(upload, &again, problem))
				return false;
		}
		fUploads = std::move(again);
	}
	for (const Upload& upload : fUploads)
		fSummary->problems.push_back(
		    "the server's copy of " + upload.href + " changed again during the sync");
	fUploads.clear();
	return true;
}

// Both sides' changes brought together, contact by contact, and what
// the server lacks sent.
void
SyncEngine::Bring(const RemoteChanges& changes, const std::vector<RemoteCard>& cards)
{
	std::map<std::string, const RemoteCard*> fetched;
	for (const RemoteCard& card : cards)
		fetched[card.href] = &card;
	std::vector<std::string> hrefs;
	for (const auto& [href, entry] : fState.entries)
		hrefs.push_back(href);
	for (const std::string& href : hrefs) {
		if (!Aborted())
			ApplyEntry(href, changes, fetched);
	}
	for (const RemoteCard& card : cards) {
		if (!Aborted() && fState.entries.count(card.href) == 0)
			ApplyNew(card);
	}
	fLocal.Flush();
	for (const auto& [uid, local] : fLocals) {
		if (fClaimed.count(uid) == 0)
			fUploads.push_back(Upload { uid, NewHref(uid), std::string() });
	}
	if (!Aborted() && !SendAll(&fFailure) && fFailure.empty())
		fFailure = "the sync stopped";
}

bool
SyncEngine::Run(SyncSummary* summary, std::string* problem)
{
	*summary = SyncSummary();
	fSummary = summary;
	std::string lockPath = fStatePath + ".lock";
	FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
	if (!lock.IsValid() || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
		*problem = lock.IsValid() ? "another sync of these contacts is running"
		                          : lockPath + ": " + std::strerror(errno);
		return false;
	}
	if (!Prepare(problem))
		return false;
	if (fRemembered)
		LocalFolder::DropNonContacts(&fMemory->changedFiles);
	// After a save in a running program the changed contacts go first,
	// so that they reach the server without waiting for its listing.
	bool scanned = fRemembered && fMemory->folderWatched && fMemory->haveLocals
	    && !fMemory->changedFiles.empty();
	if (scanned) {
		ScanLocal();
		if (!Aborted())
			SendChangedFirst();
	}
	RemoteChanges changes;
	std::vector<RemoteCard> cards;
	bool listed = ReadRemote(&changes, &cards, problem);
	if (listed && !scanned)
		ScanLocal();
	// Alike on both sides as the last sync, which left them alike, saw
	// them: nothing to compare.
	bool alike = fLocalUnchanged && changes.changed.empty() && changes.removed.empty()
	    && !changes.complete && cards.empty();
	if (listed && !Aborted()) {
		if (!alike)
			Bring(changes, cards);
		bool clean = !Aborted() && summary->problems.empty();
		if (clean)
			SetToken(changes.token);
		NoteTag(clean);
	}
	// A sync that changes nothing writes nothing.
	status_t saved = fStateChanged ? fState.Save(fStatePath) : B_OK;
	if (!listed)
		return false;
	if (Aborted()) {
		*problem = fFailure;
		return false;
	}
	if (saved != B_OK) {
		*problem = fStatePath + ": " + BStatusString(saved);
		return false;
	}
	if (!summary->problems.empty()) {
		*problem = summary->problems.front();
		return false;
	}
	Remember();
	return true;
}

void
SyncEngine::Remember()
{
	if (fMemory == nullptr)
		return;
	fMemory->Forget();
	fMemory->stamp = StampOf(fStatePath);
	fMemory->haveState = fMemory->stamp.inode != 0;
	fMemory->state = std::move(fState);
	fMemory->haveLocals = true;
	fMemory->locals = std::move(fLocals);
}
