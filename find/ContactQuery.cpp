/*
 * One pass over the index and one over the lost files feed a single vector, sorted at the end.
 */
#include "find/ContactQuery.h"

#include <algorithm>
#include <unordered_set>

#include "find/ContactFilter.h"
#include "find/ContactIndex.h"

std::vector<Contact>
ContactQuery::Matching(const std::vector<IndexedFile>& files, std::vector<Contact> lost,
    const ContactFilter& filter, const ContactCollator& collator)
{
	// Taken before the second loop moves contacts, paths included, out of lost.
	std::unordered_set<std::string> lostPaths;
	for (const Contact& contact : lost)
		lostPaths.insert(contact.path);
	std::vector<Contact> matching;
	for (const auto& [path, record] : files) {
		// The text test needs no sort key, so it runs first; the full filter still decides below.
		if (!filter.MatchesText(ContactIndex::FoldedText(path, record))
		    || lostPaths.count(path) != 0)
			continue;
		Contact contact = ContactIndex::FromRecord(path, record, collator);
		if (filter.Matches(contact))
			matching.push_back(std::move(contact));
	}
	for (Contact& contact : lost) {
		ContactIndex::Prepare(&contact, collator);
		if (filter.Matches(contact))
			matching.push_back(std::move(contact));
	}
	std::sort(matching.begin(), matching.end(), [](const Contact& a, const Contact& b) {
		// Contacts with equal keys are ordered by path, whatever order they came in.
		if (a.sortKey != b.sortKey)
			return a.sortKey < b.sortKey;
		return a.path < b.path;
	});
	return matching;
}
