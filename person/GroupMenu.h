// The names the group menu offers: every group named in the "META:group"
// attribute of a Person file on the boot volume, split at commas (blanks
// after a comma skipped), each once, in byte order (upper case before lower
// case). This type collects and orders names; turning them into menu items
// is the person view's job, so it includes no interface kit.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

class AttributeIndex;

class GroupMenu {
public:
	// The names of one group text: a name runs to the next "," or the end;
	// blanks (0x20 only) right after a comma are skipped, nothing else is
	// trimmed, and empty names are kept.
	static std::vector<std::string> SplitNames(const std::string& text);

	// Takes the names of a value as stored (its bytes up to the first NUL
	// are the text). Values of 0 or 1 bytes name no group.
	void AddStoredValue(const std::string& stored);
	// Inserts a name at its place unless it is there already.
	void AddName(const std::string& name);
	const std::vector<std::string>& Names() const { return fNames; }

	// Every Person file with the attribute below the boot volume's search
	// root, found by a query and read one by one. Files that cannot be
	// opened or read are passed over.
	status_t CollectFromQuery();
	// The same names from the attribute index's values, without reading
	// files; B_BUSY while the index has no answer yet.
	status_t CollectFromIndex(const AttributeIndex& index);
	// The index when it has an answer, else the query.
	status_t Collect();

	static constexpr const char* kAttribute = "META:group";

private:
	std::vector<std::string> fNames;
};
