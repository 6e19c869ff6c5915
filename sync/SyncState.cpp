/*
 * Codes the sync state as a magic line followed by named, length-prefixed items, and reads it
 * back. Encode writes the book's own items first, then an "entry" marker before each contact's
 * items, and a closing "end". Decode pulls the items through Items::Next in that order: until the
 * first marker they belong to the state, after it to the latest entry. Load and Save only add the
 * file around these two. An unknown name, a malformed item or a missing "end" refuses the whole
 * text.
 */
#include "sync/SyncState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/TemporaryFile.h>

namespace {

constexpr const char* kMagic = "people-zem sync state 1\n";

// The length counts bytes, so a value may itself hold newlines: "token" with the value "ab\nc" is
// written as "token 4\nab\nc\n". The name must hold no blank or newline, because Items::Next ends
// it at the first blank.
void
Put(std::string* out, const char* name, const std::string& value)
{
	*out += name;
	*out += ' ';
	*out += std::to_string(value.size());
	*out += '\n';
	*out += value;
	*out += '\n';
}

// Items of the form "name length\nbytes\n", one after the other.
class Items {
public:
	explicit Items(const std::string& bytes)
	    : fBytes(bytes)
	{ }

	bool AtEnd() const { return fAt >= fBytes.size(); }

	// For "url 3\nabc\n" read from 0, the blank is at 3 and the newline at 5; the value starts at
	// 6, its closing newline is at 9, and fAt becomes 10. A malformed item returns false and
	// leaves fAt where it was.
	bool Next(std::string* name, std::string* value)
	{
		size_t blank = fBytes.find(' ', fAt);
		size_t newline = fBytes.find('\n', fAt);
		if (blank == std::string::npos || newline == std::string::npos || blank > newline)
			return false;
		*name = fBytes.substr(fAt, blank - fAt);
		std::string digits = fBytes.substr(blank + 1, newline - blank - 1);
		// At most twelve digits, so that std::stoull cannot throw for a number out of range.
		if (digits.empty() || digits.size() > 12
		    || digits.find_first_not_of("0123456789") != std::string::npos)
			return false;
		size_t length = std::stoull(digits);
		// Compared by subtraction, so a huge length cannot overflow a sum. When the value would
		// reach exactly to the end, the index equals size(), which reads as '\0' and fails the
		// test.
		if (length > fBytes.size() - newline - 1 || fBytes[newline + 1 + length] != '\n')
			return false;
		*value = fBytes.substr(newline + 1, length);
		fAt = newline + 2 + length;
		return true;
	}

private:
	// A reference, so the string must outlive this object; Decode keeps it in rest.
	const std::string& fBytes;
	size_t fAt = 0;
};

bool
Number(const std::string& text, int64* value)
{
	if (text.empty() || text.size() > 20)
		return false;
	char* end = nullptr;
	*value = std::strtoll(text.c_str(), &end, 10);
	return *end == '\0';
}

// False refuses the whole state, be it for an unknown name, a bad number or a field index out of
// range. "field7" sets fields[7]; "field" alone fails, as Number takes no empty text.
bool
TakeEntryItem(SyncEntry* entry, const std::string& name, const std::string& value)
{
	int64 number = 0;
	if (name == "href")
		entry->href = value;
	else if (name == "etag")
		entry->etag = value;
	else if (name == "card")
		entry->card = value;
	else if (name == "file")
		entry->file = value;
	else if (name == "uid")
		entry->local.uid = value;
	else if (name == "kept")
		entry->local.kept = value;
	else if (name == "inode" && Number(value, &number))
		entry->inode = uint64(number);
	else if (name == "ctime" && Number(value, &number))
		entry->changeTime = number;
	else if (name.compare(0, 5, "field") == 0 && Number(name.substr(5), &number) && number >= 0
	    && number < kPersonFieldCount)
		entry->local.fields[size_t(number)] = value;
	else
		return false;
	return true;
}

} // namespace

std::string
SyncState::DefaultPath()
{
	BPath state;
	if (find_directory(B_USER_STATE_DIRECTORY, &state, true) != B_OK)
		return std::string();
	std::string folder = std::string(state.Path()) + "/people-zem";
	create_directory(folder.c_str(), 0700);
	return folder + "/sync.state";
}

std::string
SyncState::Encode() const
{
	std::string out = kMagic;
	Put(&out, "url", url);
	Put(&out, "folder", folder);
	Put(&out, "book", book);
	Put(&out, "sync-collection", syncCollection ? "1" : "0");
	Put(&out, "token", token);
	if (!changeTag.empty())
		Put(&out, "change-tag", changeTag);
	for (const auto& [href, entry] : entries) {
		Put(&out, "entry", std::string());
		Put(&out, "href", entry.href);
		Put(&out, "etag", entry.etag);
		Put(&out, "card", entry.card);
		Put(&out, "file", entry.file);
		Put(&out, "inode", std::to_string(entry.inode));
		Put(&out, "ctime", std::to_string(entry.changeTime));
		Put(&out, "uid", entry.local.uid);
		Put(&out, "kept", entry.local.kept);
		for (int32 field = 0; field < kPersonFieldCount; field++) {
			if (!entry.local.fields[size_t(field)].empty())
				Put(&out, ("field" + std::to_string(field)).c_str(),
				    entry.local.fields[size_t(field)]);
		}
	}
	Put(&out, "end", std::string());
	return out;
}

// The object is emptied and the problem set at the start, so every early return leaves an empty
// state with a reason. Only a text read through to "end" replaces them.
bool
SyncState::Decode(const std::string& bytes, std::string* problem)
{
	*this = SyncState();
	*problem = "the sync state is damaged";
	if (bytes.compare(0, std::strlen(kMagic), kMagic) != 0)
		return false;
	std::string rest = bytes.substr(std::strlen(kMagic));
	Items items(rest);
	SyncState decoded;
	SyncEntry* entry = nullptr;
	// Entries wait here because the map's key, the href, is known only once their items are read.
	// If two share an href, the later one stays.
	std::vector<SyncEntry> read;
	std::string name, value;
	while (items.Next(&name, &value)) {
		if (name == "end") {
			if (!items.AtEnd())
				return false;
			for (SyncEntry& done : read)
				decoded.entries[done.href] = std::move(done);
			*this = std::move(decoded);
			problem->clear();
			return true;
		}
		if (name == "entry") {
			read.emplace_back();
			// Taken anew after each addition, since a growing vector moves its elements.
			entry = &read.back();
		} else if (entry != nullptr) {
			if (!TakeEntryItem(entry, name, value))
				return false;
		} else if (name == "url") {
			decoded.url = value;
		} else if (name == "folder") {
			decoded.folder = value;
		} else if (name == "book") {
			decoded.book = value;
		} else if (name == "sync-collection") {
			decoded.syncCollection = value == "1";
		} else if (name == "token") {
			decoded.token = value;
		} else if (name == "change-tag") {
			decoded.changeTag = value;
		} else {
			return false;
		}
	}
	// The items ran out or broke off before "end", as in a file cut short.
	return false;
}

bool
SyncState::Load(const std::string& path, std::string* problem)
{
	*this = SyncState();
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		*problem = path + ": " + std::strerror(errno);
		// The problem is set for a missing file too, so callers must go by the result.
		return errno == ENOENT;
	}
	std::stringstream bytes;
	bytes << file.rdbuf();
	return Decode(bytes.str(), problem);
}

status_t
SyncState::Save(const std::string& path) const
{
	std::string bytes = Encode();
	return TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), 0600);
}
