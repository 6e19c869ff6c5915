// A named entry in a folder, which need not exist (its folder must). It
// remembers the folder by device and inode, so renaming the folder behind
// its back makes the entry report B_ENTRY_NOT_FOUND rather than point at
// another file. It does not open the entry; BNode and its kin do that.
#pragma once

#include <string>
#include <sys/stat.h>

#include <storage/EntryRef.h>
#include <storage/StorageDefs.h>

class BDirectory;
class BPath;

class BEntry {
public:
	BEntry() = default;
	explicit BEntry(const char* path, bool traverse = false);
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	explicit BEntry(const entry_ref* ref, bool traverse = false);

	// traverse: a symbolic link stands for the entry it leads to.
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	// Of the entry itself, a link not followed.
	status_t GetStat(struct stat* st) const;

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// buffer holds B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;
	status_t GetParent(BEntry* parent) const;
	status_t GetParent(BDirectory* parent) const;

	// path is absolute or relative to the entry's folder. Without clobber an
	// existing entry of that name is never replaced (B_FILE_EXISTS). The
	// entry then refers to its new name.
	status_t Rename(const char* path, bool clobber = false);
	status_t MoveTo(const BDirectory* dir, const char* path = nullptr, bool clobber = false);
	// Deletes a file, a link or an empty folder; the entry stays set.
	status_t Remove();

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }

private:
	status_t FullPath(std::string* path) const;

	entry_ref fRef;
	status_t fStatus = B_NO_INIT;
};
