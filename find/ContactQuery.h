// One terminal query's answer: the indexed contacts and the files found
// without their fields that a filter lets through, in the list's order (by
// sort key, then path; a lost file standing in for the record of its
// path). Every file is folded to be filtered, but only the matches are made
// into contacts with sort keys, so a narrow question costs little beyond
// reading the index. It prints nothing; QueryFormat shapes the lines.
#pragma once

#include <vector>

#include <storage/IndexRecord.h>

#include "find/Contact.h"

class ContactCollator;
class ContactFilter;

class ContactQuery {
public:
	// files with slots as ContactIndex::Attributes().
	static std::vector<Contact> Matching(const std::vector<IndexedFile>& files,
	    std::vector<Contact> lost, const ContactFilter& filter, const ContactCollator& collator);
};
