// An open folder: its entries one by one, creating files and folders in it,
// and, as a BNode, its attributes. Entries "." and ".." are never listed.
// Relative paths given to it are taken from this folder.
#pragma once

#include <dirent.h>

#include <storage/Node.h>

class BEntry;
class BFile;
struct entry_ref;

class BDirectory : public BNode {
public:
	BDirectory() = default;
	explicit BDirectory(const char* path);
	explicit BDirectory(const entry_ref* ref);
	explicit BDirectory(const BEntry* entry);
	BDirectory(const BDirectory* dir, const char* path);
	~BDirectory() override;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset() override;

	status_t GetEntry(BEntry* entry) const;

	// B_ENTRY_NOT_FOUND after the last entry.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	status_t Rewind();
	// Lists the folder from the start; the listing position is rewound.
	int32 CountEntries();

	// Opens the file for reading and writing, creating it when missing. An
	// existing file is refused (B_FILE_EXISTS) with failIfExists, else it is
	// taken and its contents erased; its attributes stay.
	status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
	// B_FILE_EXISTS when the entry exists. dir may be null.
	status_t CreateDirectory(const char* path, BDirectory* dir);
	// B_ENTRY_NOT_FOUND unless the entry exists.
	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
	// Whether the entry exists at or below this folder and is of a
	// flavour in nodeFlags (a link counts as B_SYMLINK_NODE).
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
	bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

private:
	std::string Resolve(const char* path) const;
	status_t NextName(std::string* name);

	DIR* fDir = nullptr;
};
