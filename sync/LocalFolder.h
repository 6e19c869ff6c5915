// The contacts folder as the sync sees it: its Person files by UID (a file
// without one is given one), read only when its inode or change time
// differs from what the last sync noted; writes of contacts that came
// from the server through the vCard importer, so files appear whole; and
// removal to the trash. It does not decide what to write.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sync/SyncState.h"
#include "vcard/VCardImporter.h"

struct LocalContact {
	std::string path;
	std::string name;
	ContactRecord record;
	uint64 inode = 0;
	int64 changeTime = 0;
};

class LocalFolder {
public:
	// The contact as written, or null with the reason.
	typedef std::function<void(const LocalContact*, const std::string& problem)> Done;

	LocalFolder(std::string folder, std::string largeIcon, std::string miniIcon);
	~LocalFolder();

	const std::string& Path() const { return fFolder; }

	// Every Person file, by UID. known: the last sync's entries by file
	// name. Files that cannot be read are named in problems.
	status_t Scan(const std::map<std::string, const SyncEntry*>& known,
	    std::map<std::string, LocalContact>* contacts, std::vector<std::string>* problems);
	// Brings the contacts of an earlier scan up to date with the files of
	// these names (made, changed or gone since); false when only a whole
	// scan can tell (a file with the UID of another, or many names).
	bool Rescan(const std::set<std::string>& names,
	    const std::map<std::string, const SyncEntry*>& known,
	    std::map<std::string, LocalContact>* contacts, std::vector<std::string>* problems);

	static constexpr size_t kMaxRescanNames = 64;
	// Leaves out the names no contact can have (dot files, files being
	// written).
	static void DropNonContacts(std::set<std::string>* names);

	// Writes the record (to the file of its UID, else a new file named
	// fileName or after the record); done is called by Flush at the latest.
	void Write(const ContactRecord& record, const std::string& fileName, Done done);
	void Flush();

	status_t Trash(const LocalContact& contact);

	// Inode and change time, which a noted entry compares against. A
	// change time too recent to tell a later change in the same tick
	// apart is noted as 0.
	static void Stamp(LocalContact* contact);

private:
	status_t Read(const std::string& name, LocalContact* contact, bool* person);
	// The contact of one file, from the last sync's note when the file is
	// unchanged since; false when it is none.
	bool Look(const std::string& name, const std::map<std::string, const SyncEntry*>& known,
	    LocalContact* contact, std::vector<std::string>* problems);
	status_t GiveUid(LocalContact* contact);
	void Report(const ImportOutcome& outcome);

	std::string fFolder;
	std::string fLargeIcon;
	std::string fMiniIcon;
	std::unique_ptr<VCardImporter> fImporter;
	std::deque<std::pair<ContactRecord, Done>> fWaiting;
};
