// What the attribute index knows about one file: its identity, its times and
// the bytes of each indexed attribute it carries.
#pragma once

#include <functional>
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

	// The same file's identity and times, without the values.
	IndexRecord Identity() const
	{
		IndexRecord identity;
		identity.device = device;
		identity.node = node;
		identity.modified = modified;
		identity.changed = changed;
		return identity;
	}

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

// A folder a walk entered, by path and inode; the cache keeps them so the
// next start can tell a folder moved in from outside (whose files keep their
// old change times) from one it knew.
struct IndexFolder {
	std::string path;
	uint64 node = 0;

	bool operator==(const IndexFolder&) const = default;
};

// Cuts a stored value into the names it holds (for "META:group", the group
// menu's names); the index counts names, not values, so a list of names
// costs what the distinct names cost.
typedef std::function<void(const std::string& stored, std::vector<std::string>* names)>
    ValueSplitter;

// A record with the absolute path it was found at.
typedef std::pair<std::string, IndexRecord> IndexedFile;

// One answer of a query: a file that has the attribute and the attribute's
// bytes exactly as stored (a string attribute written by the kit ends in NUL).
struct AttributeIndexEntry {
	std::string path;
	std::string value;

	bool operator==(const AttributeIndexEntry&) const = default;
};
