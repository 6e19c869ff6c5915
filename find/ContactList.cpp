#include "find/ContactList.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "find/ContactFilter.h"
#include "find/ContactIndex.h"

namespace {

// Fewer contacts than this are made on the calling thread alone.
constexpr size_t kContactsPerThread = 2000;
constexpr unsigned kMaxBuildThreads = 4;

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

bool
ContactList::Update(std::vector<IndexedFile> files)
{
	return Take(std::move(files), SIZE_MAX);
}

void
ContactList::UpdateFirst(std::vector<IndexedFile> files, size_t firstRows)
{
	Take(std::move(files), firstRows);
}

bool
ContactList::Take(std::vector<IndexedFile>&& files, size_t firstRows)
{
	// The contacts shown now are what an unchanged file reuses; those that
	// came from the folder look (marked with their loss) are no record's.
	std::unordered_map<std::string_view, size_t> known;
	known.reserve(fContacts.size());
	for (size_t i = 0; i < fContacts.size(); i++) {
		if (fContacts[i].loss == ContactLoss::kNone)
			known.emplace(fContacts[i].path, i);
	}
	std::vector<size_t> reused(files.size(), SIZE_MAX);
	std::vector<size_t> fresh;
	for (size_t i = 0; i < files.size(); i++) {
		const auto& [path, record] = files[i];
		auto place = known.find(path);
		if (place != known.end() && fContacts[place->second].changed == record.changed
		    && record.changed != 0)
			reused[i] = place->second;
		else
			fresh.push_back(i);
	}
	// The same files unchanged (a walk that found the cache right): the
	// list stands as it is.
	if (fresh.empty() && files.size() == known.size()) {
		if (firstRows != SIZE_MAX || Settled())
			return false;
		// The same contacts, now wanted in order.
		Settle();
		return true;
	}
	std::vector<Contact> indexed(files.size());
	for (size_t i = 0; i < files.size(); i++) {
		if (reused[i] != SIZE_MAX)
			indexed[i] = std::move(fContacts[reused[i]]);
	}
	Folding folding = firstRows < files.size() ? Folding::kLater : Folding::kNow;
	Build(files, fresh, &indexed, folding);
	Merge(std::move(indexed), firstRows);
	return true;
}

void
ContactList::Build(std::vector<IndexedFile>& files, const std::vector<size_t>& positions,
    std::vector<Contact>* contacts, Folding folding) const
{
	// Sort keys and folding cost a few microseconds a contact; a first
	// list of ten thousand is worth spreading over the cores.
	size_t threads = positions.size() < kContactsPerThread
	    ? 1
	    : std::clamp<size_t>(positions.size() / kContactsPerThread, 1,
	        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kMaxBuildThreads));
	size_t share = (positions.size() + threads - 1) / threads;
	auto build = [&](size_t part, const ContactCollator& collator) {
		size_t last = std::min(positions.size(), (part + 1) * share);
		for (size_t at = part * share; at < last; at++) {
			(*contacts)[positions[at]]
			    = ContactIndex::FromRecord(std::move(files[positions[at]]), collator, folding);
		}
	};
	std::vector<std::unique_ptr<ContactCollator>> collators;
	for (size_t part = 1; part < threads; part++) {
		collators.push_back(fCollator->Clone());
		if (collators.back() == nullptr) {
			// Without clones this thread makes them all.
			share = positions.size();
			collators.clear();
			break;
		}
	}
	std::vector<std::thread> helpers;
	for (size_t part = 1; part <= collators.size(); part++)
		helpers.emplace_back(build, part, std::cref(*collators[part - 1]));
	build(0, *fCollator);
	for (std::thread& helper : helpers)
		helper.join();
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
ContactList::Merge(std::vector<Contact>&& indexed, size_t firstRows)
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
	auto less = [](const Contact* a, const Contact* b) { return InOrder(*a, *b); };
	bool partial = firstRows < order.size();
	if (partial) {
		// The rest waits for Settle(), once the first rows are seen.
		std::partial_sort(order.begin(), order.begin() + ptrdiff_t(firstRows), order.end(), less);
	} else
		std::sort(order.begin(), order.end(), less);
	if (lost.empty() && fShadowed.empty()) {
		Reorder(&indexed, order);
		fContacts = std::move(indexed);
	} else
		fContacts = Moved(order);
	if (partial) {
		fInOrder = firstRows;
		fFolded.clear();
		fFoldedEnds.clear();
		return;
	}
	fInOrder = fContacts.size();
	FoldAll();
}

void
ContactList::Settle()
{
	if (Settled())
		return;
	std::vector<Contact*> order;
	order.reserve(fContacts.size());
	for (Contact& contact : fContacts)
		order.push_back(&contact);
	// The first ones are the smallest already: sorting the others after
	// them puts all in order without moving the first.
	std::sort(order.begin() + ptrdiff_t(fInOrder), order.end(),
	    [](const Contact* a, const Contact* b) { return InOrder(*a, *b); });
	Reorder(&fContacts, order);
	fInOrder = fContacts.size();
	FoldAll();
}

// A contact is some 600 bytes: ten thousand of them moved once each in
// place, instead of into a second list whose pages are new and whose
// moved-from contacts are then destroyed, save milliseconds of the first
// frame.
void
ContactList::Reorder(std::vector<Contact>* contacts, const std::vector<Contact*>& order)
{
	size_t count = contacts->size();
	// from[i]: where the contact that belongs at i is now.
	std::vector<size_t> from(count);
	for (size_t i = 0; i < count; i++)
		from[i] = size_t(order[i] - contacts->data());
	std::vector<bool> placed(count, false);
	for (size_t start = 0; start < count; start++) {
		if (placed[start])
			continue;
		placed[start] = true;
		if (from[start] == start)
			continue;
		// Round the cycle start belongs to, one move per contact.
		Contact held = std::move((*contacts)[start]);
		size_t at = start;
		while (from[at] != start) {
			(*contacts)[at] = std::move((*contacts)[from[at]]);
			at = from[at];
			placed[at] = true;
		}
		(*contacts)[at] = std::move(held);
	}
}

std::vector<Contact>
ContactList::Moved(const std::vector<Contact*>& order)
{
	std::vector<Contact> moved;
	moved.reserve(order.size());
	for (Contact* contact : order)
		moved.push_back(std::move(*contact));
	return moved;
}

void
ContactList::FoldAll()
{
	// Every folding ends in the file name's newline: an empty one was
	// never made.
	for (Contact& contact : fContacts) {
		if (contact.folded.empty())
			ContactIndex::Fold(&contact);
	}
	JoinFolded();
}

// Every contact's folded text, in order, in one block: a word is then
// looked for with one pass over memory that lies together, not ten
// thousand short searches of strings spread over the heap.
void
ContactList::JoinFolded()
{
	size_t size = 0;
	for (const Contact& contact : fContacts)
		size += contact.folded.size();
	fFolded.clear();
	fFolded.reserve(size);
	fFoldedEnds.clear();
	fFoldedEnds.reserve(fContacts.size());
	for (const Contact& contact : fContacts) {
		fFolded += contact.folded;
		fFoldedEnds.push_back(fFolded.size());
	}
}

std::vector<size_t>
ContactList::Matching(const ContactFilter& filter) const
{
	std::vector<size_t> matching;
	if (filter.Words().empty()) {
		for (size_t i = 0; i < fContacts.size(); i++) {
			if (filter.Matches(fContacts[i]))
				matching.push_back(i);
		}
		return matching;
	}
	// The contacts that hold the first word, found in the joined text; no
	// word holds a newline, so none is found across two contacts.
	std::string_view all(fFolded);
	const std::string& first = filter.Words().front();
	size_t contact = 0;
	size_t at = all.find(first);
	while (at != std::string_view::npos) {
		while (fFoldedEnds[contact] <= at)
			contact++;
		if (MatchesAt(filter, contact))
			matching.push_back(contact);
		if (++contact == fContacts.size())
			break;
		at = all.find(first, fFoldedEnds[contact - 1]);
	}
	return matching;
}

std::vector<size_t>
ContactList::Matching(const ContactFilter& filter, const std::vector<size_t>& candidates) const
{
	std::vector<size_t> matching;
	for (size_t at : candidates) {
		if (at < fContacts.size() && MatchesAt(filter, at))
			matching.push_back(at);
	}
	return matching;
}

// The contacts themselves lie all over the heap; their joined texts lie
// together, and only a group needs a look at the contact.
bool
ContactList::MatchesAt(const ContactFilter& filter, size_t at) const
{
	if (!filter.Group().empty() && !filter.Matches(fContacts[at]))
		return false;
	size_t start = at > 0 ? fFoldedEnds[at - 1] : 0;
	return filter.MatchesText(std::string_view(fFolded).substr(start, fFoldedEnds[at] - start));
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
