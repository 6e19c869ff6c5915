// The contacts window's first list made ahead, on a thread of its own,
// while the program is still connecting to the screen: the contacts of the
// index's cache file as it was written, only the first rows in order and
// made, and nothing folded (ContactList::Settle does the rest once they
// are seen). Nothing of it is checked against the disk: the window keeps it
// only when the index tells that it serves exactly that cache, and makes
// its list from the index otherwise. It reads the one file and starts no
// index.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <interface/ColumnListView.h>
#include <storage/AttributeIndex.h>

#include "find/ContactList.h"

struct PreparedContacts {
	ContactList contacts;
	// Those of the contacts in order; the others are empty.
	std::shared_ptr<const std::vector<ListRow>> rows;
	// When the cache file was written; what AttributeIndex::ServesCache
	// is asked about.
	int64 takenAt = 0;
};

class ContactsPreload {
public:
	// More than the contacts window shows at its first size.
	static constexpr size_t kFirstRows = 64;

	// Starts reading the cache file config names, for config's attributes.
	explicit ContactsPreload(const AttributeIndexConfig& config);
	~ContactsPreload();
	ContactsPreload(const ContactsPreload&) = delete;
	ContactsPreload& operator=(const ContactsPreload&) = delete;

	// What was made, once; nullptr when there was no cache to read (none,
	// damaged, for other attributes), when it was taken already, or when
	// it is not made within timeout.
	std::unique_ptr<PreparedContacts> Take(bigtime_t timeout);

private:
	static std::unique_ptr<PreparedContacts> Make(
	    const std::string& cacheFile, const std::vector<std::string>& attributes);

	std::future<std::unique_ptr<PreparedContacts>> fMade;
	std::thread fThread;
};
