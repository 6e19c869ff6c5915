// What a Person file holds of a contact besides its icons: the fourteen
// field texts (whole, whatever their length), the vCard UID and the kept
// properties, the vCard lines that have no field of their own (see
// docs/attributes.md). A plain value type.
#pragma once

#include <array>
#include <string>

#include "base/PersonFields.h"

typedef std::array<std::string, kPersonFieldCount> ContactFields;

struct ContactRecord {
	ContactFields fields;
	std::string uid;
	std::string kept;

	bool operator==(const ContactRecord&) const = default;
};
