// How contacts come out of the attribute index: which attributes it keeps
// (the group first, since only its names are counted, then the other
// fields and the mini icon), and how one of its records becomes a Contact.
// It also answers a terminal query from the cache when that is valid, with
// a walk otherwise, never writing the cache. It draws nothing.
#pragma once

#include <string>
#include <vector>

#include <storage/AttributeIndex.h>

#include "find/Contact.h"

class ContactCollator;

// Whether a contact's searchable text is made with it or later, for a list
// that is seen before anything is searched.
enum class Folding { kNow, kLater };

class ContactIndex {
public:
	static constexpr const char* kMiniIconAttribute = "BEOS:M:STD_ICON";

	// The index's attributes in slot order.
	static std::vector<std::string> Attributes();
	// The program's index: the home folder, its cache, these attributes.
	static AttributeIndexConfig Config();
	// ~/people, where new contacts are saved and lost ones are looked for.
	static std::string PeopleFolder();
	// The slot of a field in Attributes().
	static size_t FieldSlot(person_field field);

	// A record as a contact, its folding and sort key worked out.
	static Contact FromRecord(
	    const std::string& path, const IndexRecord& record, const ContactCollator& collator);
	// The same, taking the record's strings instead of copying them.
	static Contact FromRecord(
	    IndexedFile&& file, const ContactCollator& collator, Folding folding = Folding::kNow);
	// Folding and sort key from the fields and path.
	static void Prepare(Contact* contact, const ContactCollator& collator);
	// Prepare's two halves: group names and sort key, and the folding.
	static void PrepareOrder(Contact* contact, const ContactCollator& collator);
	static void Fold(Contact* contact);
	// What Prepare folds into Contact::folded, straight from a record, for
	// a filter to look at before the contact is made.
	static std::string FoldedText(const std::string& path, const IndexRecord& record);

	// An index's cache file as it was written, not checked against the
	// disk, with the time it was written at: to prepare contacts while the
	// index checks it (AttributeIndex::ServesCache tells whether they may
	// be kept). B_BAD_DATA when it was made for other attributes.
	static status_t ReadUncheckedCache(
	    const AttributeIndex& index, std::vector<IndexedFile>* files, int64* takenAt);
	// The same for the cache file and attributes of an index not made yet.
	static status_t ReadUncheckedCache(const std::string& cacheFile,
	    const std::vector<std::string>& attributes, std::vector<IndexedFile>* files, int64* takenAt,
	    DecodeThreads threads = DecodeThreads::kOne);
	// Every indexed file of the home folder, for a process that only asks:
	// from the cache once it has been checked, else from a walk. Nothing is
	// written. B_TIMED_OUT when neither came in time.
	static status_t ReadForQuery(
	    AttributeIndexConfig config, std::vector<IndexedFile>* files, bigtime_t timeout);
};
