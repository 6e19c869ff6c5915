#include "contacts/ContactsPreload.h"

#include <chrono>

#include "contacts/ContactRows.h"
#include "find/ContactIndex.h"
#include "find/UnicodeText.h"

ContactsPreload::ContactsPreload(const AttributeIndexConfig& config)
{
	std::packaged_task<std::unique_ptr<PreparedContacts>()> task(
	    [cacheFile = config.cacheFile, attributes = config.attributes] {
		    return Make(cacheFile, attributes);
	    });
	fMade = task.get_future();
	fThread = std::thread(std::move(task));
}

// A list not taken (a later start handed its words to the running program)
// is still being made: the thread is waited for, never left running.
ContactsPreload::~ContactsPreload()
{
	if (fThread.joinable())
		fThread.join();
}

std::unique_ptr<PreparedContacts>
ContactsPreload::Take(bigtime_t timeout)
{
	if (!fMade.valid()
	    || fMade.wait_for(std::chrono::microseconds(timeout)) != std::future_status::ready)
		return nullptr;
	return fMade.get();
}

std::unique_ptr<PreparedContacts>
ContactsPreload::Make(const std::string& cacheFile, const std::vector<std::string>& attributes)
{
	// ICU takes milliseconds to map and relocate: it loads while the cache
	// file is read.
	std::future<const UnicodeText*> unicode = std::async(std::launch::async, UnicodeText::Get);
	std::vector<IndexedFile> written;
	int64 takenAt = 0;
	// This process gave each thread a heap of its own (main.cpp).
	if (ContactIndex::ReadUncheckedCache(
	        cacheFile, attributes, &written, &takenAt, DecodeThreads::kSeveral)
	    != B_OK)
		return nullptr;
	unicode.wait();
	auto prepared = std::make_unique<PreparedContacts>();
	prepared->contacts.UpdateFirst(std::move(written), kFirstRows);
	prepared->rows
	    = ContactRows::Table(prepared->contacts.Contacts(), prepared->contacts.OrderedCount());
	prepared->takenAt = takenAt;
	return prepared;
}
