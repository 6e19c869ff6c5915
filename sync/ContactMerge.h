// Merges a contact changed on both sides, field by field, against what
// each side held at the last sync: a field changed on one side takes that
// side's value; changed on both to different values it keeps the local
// one and counts as a conflict. The kept vCard properties merge as one
// field. Without a last synced version, a field empty on one side takes
// the other's. It knows nothing of files or servers.
#pragma once

#include <vector>

#include "vcard/ContactRecord.h"

struct MergeResult {
	ContactRecord merged;
	// Field indices, and kPersonFieldCount for the kept properties.
	std::vector<int32> conflicts;
};

class ContactMerge {
public:
	// localBase and remoteBase are null when the contact is new to both.
	static MergeResult Merge(const ContactRecord* localBase, const ContactRecord& local,
	    const ContactRecord* remoteBase, const ContactRecord& remote);
};
