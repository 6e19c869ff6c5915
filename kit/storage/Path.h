// An absolute path in normal form: no ".", "..", doubled or trailing slashes.
// Relative input is taken from the current folder. Cleaning is by the text
// alone; symbolic links are resolved only when asked to normalise.
// A path need not exist; it does not open or check anything else.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
public:
	BPath() = default;
	explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	explicit BPath(const entry_ref* ref);
	explicit BPath(const BEntry* entry);

	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// Appends a relative path; an absolute one is refused with B_BAD_VALUE.
	status_t Append(const char* path, bool normalize = false);

	// Null while not initialised.
	const char* Path() const;
	// The last component; "" for the root folder.
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for the root folder, which has no parent.
	status_t GetParent(BPath* parent) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }

	// The normal form of path's text, made absolute; empty for bad input.
	static std::string Clean(const std::string& path);

private:
	status_t Fail(status_t status);

	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
