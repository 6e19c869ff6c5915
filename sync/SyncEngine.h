// One two-way sync of the contacts folder with the address book: the
// server's changes (by sync token or ETags; none while the book answers
// the change tag noted) and the folder's (against the record of the last
// sync) are brought together contact by contact. A
// contact changed on one side is copied to the other; changed on both it
// is merged field by field, and where both changed the same field the
// server's version is also kept as a second Person file. Deleted on the
// server, it goes to the trash here; deleted here, it is deleted on the
// server only if unchanged there since the last sync, else it comes back.
// The state is saved whatever happens, so an interrupted sync is finished
// by the next one without duplicates. It runs on the caller's thread,
// which must be no window's.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <support/GraphicsDefs.h>

#include "sync/LocalFolder.h"
#include "sync/RemoteBook.h"
#include "sync/SyncConfig.h"
#include "sync/SyncMemory.h"
#include "sync/SyncState.h"
#include "sync/SyncSummary.h"

class SyncEngine {
public:
	// largeIcon and miniIcon: the palette indices new contacts get;
	// palette: the colours of the icons' indices, for the PHOTO sent.
	// memory: what the last sync left for this one (it leaves the same
	// for the next), or null to read the state and scan the folder anew.
	SyncEngine(const SyncConfig& config, DavClient* client, std::string statePath,
	    std::string largeIcon, std::string miniIcon, const rgb_color* palette,
	    SyncMemory* memory = nullptr);
	~SyncEngine();

	// True when both sides are alike; else false with the first reason
	// (the summary still counts what was done).
	bool Run(SyncSummary* summary, std::string* problem);

private:
	struct Upload {
		std::string uid;
		std::string href;
		// Empty for a card new to the server.
		std::string etag;
	};

	bool Prepare(std::string* problem);
	void LoadState();
	void Remember();
	bool ReadTag(std::string* problem);
	bool ReadRemote(RemoteChanges* changes, std::vector<RemoteCard>* cards, std::string* problem);
	void Wrote();
	bool AllNoted(const RemoteChanges& changes) const;
	std::string SettledTag();
	void SetToken(const std::string& token);
	void NoteTag(bool clean);
	void ScanLocal();
	void ApplyEntry(const std::string& href, const RemoteChanges& changes,
	    const std::map<std::string, const RemoteCard*>& fetched);
	void ApplyNew(const RemoteCard& card);
	void Reconcile(const SyncEntry* base, const std::string& uid, const RemoteCard& card,
	    const ContactRecord& remote);
	void Receive(const RemoteCard& card, const ContactRecord& remote);
	void KeepConflict(const ContactRecord& remote);
	void DeleteRemote(const std::string& href);
	void Bring(const RemoteChanges& changes, const std::vector<RemoteCard>& cards);
	bool SendAll(std::string* problem);
	void SendChangedFirst();
	bool Send(const Upload& upload, std::vector<Upload>* again, std::string* problem);
	void Retry(const Upload& upload, std::vector<Upload>* again);
	void Note(const std::string& href, const std::string& etag, const std::string& card,
	    const LocalContact& local);
	void Forget(const std::string& href);
	std::string NewHref(const std::string& uid) const;
	bool Aborted() const { return !fFailure.empty(); }

	SyncConfig fConfig;
	DavClient* fClient;
	RemoteBook fBook;
	std::string fStatePath;
	LocalFolder fLocal;
	const rgb_color* fPalette;
	SyncMemory* fMemory;
	// Whether the state came from memory, not from the file.
	bool fRemembered = false;
	SyncState fState;
	// Whether fState differs from what the file holds: a sync that
	// changes nothing writes nothing.
	bool fStateChanged = false;
	// The book still answers the change tag noted.
	bool fTagHeld = false;
	// This sync wrote to the server.
	bool fServerChanged = false;
	// fState.token was answered after this sync's last write.
	bool fTokenCurrent = false;
	// The folder is as the last sync left it.
	bool fLocalUnchanged = false;
	std::map<std::string, LocalContact> fLocals;
	std::set<std::string> fClaimed;
	std::vector<Upload> fUploads;
	SyncSummary* fSummary = nullptr;
	// Why the run stopped early; empty while it goes on.
	std::string fFailure;
};
