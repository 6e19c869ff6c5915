// One contact as the contacts window and the terminal queries see it: the
// Person file's path, its fourteen fields and mini icon as the attribute
// index holds them, what it lost, and what searching and sorting need,
// worked out once when the contact is read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/PersonFields.h"

enum class ContactLoss {
	kNone,
	// Not one contact attribute: a copy that dropped them all.
	kNoFields,
	// Its link attribute names a companion record that is not there.
	kMissingCompanion,
};

struct Contact {
	std::string path;
	std::array<std::string, kPersonFieldCount> fields;
	// 256 bytes of B_CMAP8 when the file has a mini icon, else empty.
	std::string miniIcon;
	ContactLoss loss = ContactLoss::kNone;
	// The index's change time, so an unchanged file needs no new folding.
	int64 changed = 0;
	// The group names of the group field.
	std::vector<std::string> groups;
	// Every field and the file name, folded, each ended by a newline so
	// that no word matches across two of them.
	std::string folded;
	std::string sortKey;

	const std::string& Field(person_field field) const { return fields[size_t(field)]; }
	// The file's name without its folder.
	std::string FileName() const;
	// The name field, or the file name when the name is empty.
	std::string DisplayName() const;
	// The home phone, else the work phone, else the fax.
	const std::string& Phone() const;
};
