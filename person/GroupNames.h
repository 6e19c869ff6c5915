// The names the group menu offers: every group named in the "META:group"
// attribute of a Person file on the boot volume, split at commas (blanks
// after a comma skipped), each once, in byte order (upper case before lower
// case). The program's attribute index keeps the names with a count each as
// files change; this type holds the list of the last opening and tells
// whether it changed since. Turning names into menu items is the person
// view's job, so it includes no interface kit.
#pragma once

#include <string>
#include <vector>

#include <storage/AttributeIndex.h>
#include <support/SupportDefs.h>

class GroupNames {
public:
	// The names of one group text: a name runs to the next "," or the end;
	// blanks (0x20 only) right after a comma are skipped, nothing else is
	// trimmed, and empty names are kept.
	static std::vector<std::string> SplitNames(const std::string& text);
	// The names of a value as stored (its bytes up to the first NUL are the
	// text); values of 0 or 1 bytes name no group. The index's splitter.
	static void SplitStored(const std::string& stored, std::vector<std::string>* names);

	// The program's index of "META:group" below the home folder, with this
	// type's splitter.
	static AttributeIndexConfig IndexConfig();
	// Starts the program's index unless it runs for this home folder; returns
	// at once.
	static status_t StartIndex();

	// Takes the names from the program's index (started if none runs) when
	// they changed since the last call; true when they did. Never waits for
	// a walk: before the index is ready it gives what is known so far.
	bool Refresh();
	bool Refresh(const AttributeIndex& index);

	// Every Person file with the attribute below the boot volume's search
	// root, found by a query and read one by one: a walk, for comparison,
	// never for a window. Files that cannot be read are passed over.
	status_t CollectFromQuery();

	const std::vector<std::string>& Names() const;

	static constexpr const char* kAttribute = "META:group";

private:
	AttributeIndex::NameList fNames;
	std::vector<std::string> fCollected;
	uint64 fGeneration = 0;
	const AttributeIndex* fIndex = nullptr;
};
