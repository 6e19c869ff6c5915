// The type codes of a file's attributes that differ from the type their name
// implies. Extended attributes carry no type, so a file keeps one extra
// attribute holding this table; attributes of the implied type (the usual
// case: every Person field, the file type, the icons) have no entry at all.
// This type only codes the table; reading and writing it is AttributeIO's job.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <support/SupportDefs.h>

class AttributeTypeTable {
public:
	static constexpr uint8 kVersion = 1;

	// The type an attribute has when the table does not name it.
	static type_code ImpliedType(const std::string& name);

	// Any bytes in. A damaged table keeps the entries read before the damage
	// and reports B_BAD_DATA; an unknown version reads as empty with
	// B_UNSUPPORTED_VERSION.
	status_t Unflatten(const void* data, size_t size);
	// The version byte, then per entry: name bytes, NUL, type big-endian.
	std::string Flatten() const;

	// The recorded type, or the implied one.
	type_code TypeOf(const std::string& name) const;
	// Records the type (drops the entry when it is the implied one).
	// True when the table changed.
	bool SetType(const std::string& name, type_code type);
	bool Remove(const std::string& name);
	bool IsEmpty() const { return fEntries.empty(); }

	bool operator==(const AttributeTypeTable&) const = default;

private:
	std::vector<std::pair<std::string, type_code>> fEntries;
};
