#include "find/ContactList.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "find/ContactFilter.h"
#include "find/ContactIndex.h"

namespace {

bool
InOrder(const Contact& a, const Contact& b)
{
	if (a.sortKey != b.sortKey)
		return a.sortKey < b.sortKey;
	return a.path < b.path;
}

} // namespace

ContactList::ContactList(const std::string& locale)
    : fCollator(std::make_unique<ContactCollator>(locale))
{ }

void
ContactList::Update(const std::vector<IndexedFile>& files)
{
	// The contacts shown now are what an unchanged file reuses; those that
	// came from the folder look (marked with their loss) are no record's.
	std::unordered_map<std::string, size_t> known;
	known.reserve(fContacts.size());
	for (size_t i = 0; i < fContacts.size(); i++) {
		if (fContacts[i].loss == ContactLoss::kNone)
			known.emplace(fContacts[i].path, i);
	}
	std::vector<Contact> indexed;
	indexed.reserve(files.size());
	for (const auto& [path, record] : files) {
		auto place = known.find(path);
		if (place != known.end() && fContacts[place->second].changed == record.changed
		    && record.changed != 0) {
			indexed.push_back(std::move(fContacts[place->second]));
			continue;
		}
		indexed.push_back(ContactIndex::FromRecord(path, record, *fCollator));
	}
	Merge(std::move(indexed));
}

void
ContactList::SetLost(const std::vector<Contact>& lost)
{
	fLost = lost;
	for (Contact& contact : fLost)
		ContactIndex::Prepare(&contact, *fCollator);
	std::vector<Contact> indexed = std::move(fShadowed);
	indexed.reserve(indexed.size() + fContacts.size());
	for (Contact& contact : fContacts) {
		if (contact.loss == ContactLoss::kNone)
			indexed.push_back(std::move(contact));
	}
	Merge(std::move(indexed));
}

// The indexed contacts and the lost ones in order, a lost file taking the
// place of its indexed record. Contacts are moved, never copied, and
// pointers sorted, not contacts.
void
ContactList::Merge(std::vector<Contact>&& indexed)
{
	std::set<std::string> lostPaths;
	for (const Contact& contact : fLost)
		lostPaths.insert(contact.path);
	std::vector<Contact*> order;
	order.reserve(indexed.size() + fLost.size());
	fShadowed.clear();
	for (Contact& contact : indexed) {
		if (lostPaths.empty() || lostPaths.count(contact.path) == 0)
			order.push_back(&contact);
		else
			fShadowed.push_back(std::move(contact));
	}
	std::vector<Contact> lost = fLost;
	for (Contact& contact : lost)
		order.push_back(&contact);
	std::sort(order.begin(), order.end(),
	    [](const Contact* a, const Contact* b) { return InOrder(*a, *b); });
	std::vector<Contact> sorted;
	sorted.reserve(order.size());
	for (Contact* contact : order)
		sorted.push_back(std::move(*contact));
	fContacts = std::move(sorted);
}

std::vector<size_t>
ContactList::Matching(const ContactFilter& filter) const
{
	std::vector<size_t> matching;
	for (size_t i = 0; i < fContacts.size(); i++) {
		if (filter.Matches(fContacts[i]))
			matching.push_back(i);
	}
	return matching;
}

std::vector<std::string>
ContactList::Groups() const
{
	std::set<std::string> distinct;
	for (const Contact& contact : fContacts)
		distinct.insert(contact.groups.begin(), contact.groups.end());
	distinct.erase(std::string());
	std::map<std::string, std::string> byKey;
	for (const std::string& group : distinct)
		byKey.emplace(fCollator->SortKey(group) + '\0' + group, group);
	std::vector<std::string> groups;
	for (auto& [key, group] : byKey)
		groups.push_back(group);
	return groups;
}
