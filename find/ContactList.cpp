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
	std::unordered_map<std::string, size_t> known;
	known.reserve(fIndexed.size());
	for (size_t i = 0; i < fIndexed.size(); i++)
		known.emplace(fIndexed[i].path, i);
	std::vector<Contact> indexed;
	indexed.reserve(files.size());
	for (const auto& [path, record] : files) {
		auto place = known.find(path);
		if (place != known.end() && fIndexed[place->second].changed == record.changed
		    && record.changed != 0) {
			indexed.push_back(std::move(fIndexed[place->second]));
			continue;
		}
		indexed.push_back(ContactIndex::FromRecord(path, record, *fCollator));
	}
	fIndexed = std::move(indexed);
	Sort();
}

void
ContactList::SetLost(const std::vector<Contact>& lost)
{
	fLost = lost;
	for (Contact& contact : fLost)
		ContactIndex::Prepare(&contact, *fCollator);
	Sort();
}

void
ContactList::Sort()
{
	std::set<std::string> lostPaths;
	for (const Contact& contact : fLost)
		lostPaths.insert(contact.path);
	// Pointers are sorted, not contacts: each contact is copied once.
	std::vector<const Contact*> order;
	order.reserve(fIndexed.size() + fLost.size());
	for (const Contact& contact : fIndexed) {
		if (lostPaths.empty() || lostPaths.count(contact.path) == 0)
			order.push_back(&contact);
	}
	for (const Contact& contact : fLost)
		order.push_back(&contact);
	std::sort(order.begin(), order.end(),
	    [](const Contact* a, const Contact* b) { return InOrder(*a, *b); });
	fContacts.clear();
	fContacts.reserve(order.size());
	for (const Contact* contact : order)
		fContacts.push_back(*contact);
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
