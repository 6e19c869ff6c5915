// What the attribute index knows about one file: its identity, its times and
// the bytes of each indexed attribute it carries.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include <support/SupportDefs.h>

struct IndexRecord {
	dev_t device = 0;
	ino_t node = 0;
	// Nanoseconds since the epoch; the change time moves on every attribute
	// write, which is what tells a stale cached value from a current one.
	int64 modified = 0;
	int64 changed = 0;
	// One slot per indexed attribute, in the index's attribute order; a slot
	// is empty when the file lacks that attribute.
	std::vector<std::optional<std::string>> values;

	bool HasAny() const
	{
		for (const std::optional<std::string>& value : values) {
			if (value.has_value())
				return true;
		}
		return false;
	}

	bool operator==(const IndexRecord&) const = default;
};

// A record with the absolute path it was found at.
typedef std::pair<std::string, IndexRecord> IndexedFile;

// One answer of a query: a file that has the attribute and the attribute's
// bytes exactly as stored (a string attribute written by the kit ends in NUL).
struct AttributeIndexEntry {
	std::string path;
	std::string value;

	bool operator==(const AttributeIndexEntry&) const = default;
};
