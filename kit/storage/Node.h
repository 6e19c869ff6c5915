// An open file or folder and its attributes. Attributes are the file's
// extended attributes in the "user." namespace, each with a type code kept
// as described in AttributeIO, and those the filesystem had no room or
// support for, kept in the file's sidecar (AttributeStore). Every failure comes back as a status; a
// write reports the bytes written only when they reached the file. It does not read or write the
// file's contents; BFile does.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

#include <storage/StorageDefs.h>

class BEntry;
struct entry_ref;

class BNode {
public:
	BNode() = default;
	explicit BNode(const char* path);
	explicit BNode(const entry_ref* ref);
	explicit BNode(const BEntry* entry);
	virtual ~BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	virtual void Unset();
	status_t InitCheck() const { return fStatus; }

	status_t GetStat(struct stat* st) const;
	status_t Sync();

	// Copies up to length bytes of the value from offset; type is not
	// checked. B_ENTRY_NOT_FOUND when the attribute is missing.
	ssize_t ReadAttr(
	    const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
	// The value afterwards ends at offset + length (offset 0 replaces it
	// whole). Returns length, or a negative status and the old value stays.
	ssize_t WriteAttr(
	    const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;

	// buffer holds B_ATTR_NAME_LENGTH bytes. The names are taken when the
	// listing starts; B_ENTRY_NOT_FOUND after the last.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

	// The absolute path the node was opened by; empty while not initialised.
	const std::string& PathName() const { return fPath; }

protected:
	// Opens path with flags; the subclasses decide what the node must be.
	status_t Open(const char* path, int flags, mode_t mode = 0);
	int Descriptor() const { return fFd; }
	// Closes the node and keeps status as what InitCheck reports.
	status_t Fail(status_t status);

private:
	int fFd = -1;
	status_t fStatus = B_NO_INIT;
	std::string fPath;
	std::vector<std::string> fAttrNames;
	size_t fNextAttr = 0;
	bool fAttrsListed = false;
};
