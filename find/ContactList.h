// The contacts sorted by name as the user's language sorts, rebuilt from
// the attribute index's files whenever they change. Contacts whose file
// did not change keep their folding and sort key, so an update costs what
// the changed files cost plus one merge. Files of the people folder that
// lost their fields are added with their loss marked. It knows nothing of
// windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <storage/IndexRecord.h>

#include "find/Contact.h"
#include "find/ContactCollator.h"
#include "find/ContactIndex.h"

class ContactFilter;

class ContactList {
public:
	// Collates as the environment's language does unless given one.
	explicit ContactList(const std::string& locale = std::string());

	// Takes the index's files (slots as ContactIndex::Attributes()); false
	// when they are the ones the list holds, unchanged.
	bool Update(std::vector<IndexedFile> files);
	// The same for a list seen before anything else is done with it: only
	// the first firstRows contacts are put in order, and nothing is folded,
	// until Settle(). The others follow them in no order. A list of no
	// more contacts than that is settled at once.
	void UpdateFirst(std::vector<IndexedFile> files, size_t firstRows);
	// Puts every contact in order and folds their texts. Matching, and
	// anything that looks beyond the first rows, wants a settled list.
	void Settle();
	bool Settled() const { return fInOrder >= fContacts.size(); }
	// How many contacts from the first are in their final order.
	size_t OrderedCount() const { return fInOrder; }
	// Files found without their fields; each replaces an indexed contact
	// of its path (until the next Update brings the record back) or comes
	// in beside them.
	void SetLost(const std::vector<Contact>& lost);

	const std::vector<Contact>& Contacts() const { return fContacts; }
	// The positions of the contacts the filter lets through, in order.
	std::vector<size_t> Matching(const ContactFilter& filter) const;
	// The same, looking only at the positions given (in order), which hold
	// every contact the filter can let through.
	std::vector<size_t> Matching(
	    const ContactFilter& filter, const std::vector<size_t>& candidates) const;
	// Every group name, sorted as names are.
	std::vector<std::string> Groups() const;
	const ContactCollator& Collator() const { return *fCollator; }

private:
	// Makes the contacts of files at the positions given, on a few threads
	// when there are many.
	bool Take(std::vector<IndexedFile>&& files, size_t firstRows);
	void Build(std::vector<IndexedFile>& files, const std::vector<size_t>& positions,
	    std::vector<Contact>* contacts, Folding folding) const;
	void Merge(std::vector<Contact>&& indexed, size_t firstRows = SIZE_MAX);
	// The contacts pointed at, moved out in that order.
	static std::vector<Contact> Moved(const std::vector<Contact*>& order);
	// The same in place, for an order that points at every one of contacts.
	static void Reorder(std::vector<Contact>* contacts, const std::vector<Contact*>& order);
	// Folds whatever was made without, and joins the folded texts.
	void FoldAll();
	void JoinFolded();
	bool MatchesAt(const ContactFilter& filter, size_t at) const;

	std::unique_ptr<ContactCollator> fCollator;
	std::vector<Contact> fLost;
	// Indexed contacts whose file the folder look found lost; back once it
	// no longer does.
	std::vector<Contact> fShadowed;
	std::vector<Contact> fContacts;
	// How many contacts from the first are in their final order.
	size_t fInOrder = 0;
	// The contacts' folded texts one after another, and where each ends.
	std::string fFolded;
	std::vector<size_t> fFoldedEnds;
};
