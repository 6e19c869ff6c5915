// What the last sync left: the address book found for the URL, its sync
// token and change tag, and for every contact on both sides its href, ETag, the vCard
// last sent or received and the record its Person file held then (with
// the file's name, inode and change time, so an untouched file need not
// be read). Kept in $XDG_STATE_HOME/people-zem/, replaced whole on save.
// A damaged file reads as no state: the next sync then compares both
// sides by UID, which loses nothing.
#pragma once

#include <map>
#include <string>

#include <support/SupportDefs.h>

#include "vcard/ContactRecord.h"

struct SyncEntry {
	std::string href;
	std::string etag;
	std::string card;
	ContactRecord local;
	std::string file;
	uint64 inode = 0;
	int64 changeTime = 0;
};

class SyncState {
public:
	std::string url;
	std::string folder;
	std::string book;
	bool syncCollection = false;
	std::string token;
	// The book's getctag at a moment when its cards were known to be those
	// noted here; empty when no such moment is known. While the server
	// still answers it, nothing changed there.
	std::string changeTag;
	// By href.
	std::map<std::string, SyncEntry> entries;

	// $XDG_STATE_HOME/people-zem/sync.state (the folder is made).
	static std::string DefaultPath();

	// False with the reason for a file that is there but damaged; a
	// missing file is an empty state.
	bool Load(const std::string& path, std::string* problem);
	status_t Save(const std::string& path) const;

	std::string Encode() const;
	bool Decode(const std::string& bytes, std::string* problem);
};
