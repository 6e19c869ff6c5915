// Attributes as Linux extended attributes of an open descriptor: the mapping
// of attribute names to xattr names, whole-value reads and writes, the type
// table, and the translation of system errors into status codes a caller can
// act on. AttributeStore builds on these, adding the sidecar for what the
// filesystem refuses; BNode reads and writes through AttributeStore.
#pragma once

#include <string>
#include <vector>

#include <storage/StorageDefs.h>

class AttributeTypeTable;

namespace AttributeIO {

// Where the type table of a file lives.
inline constexpr const char* kTypeTableXattr = "user.zem.types";
// The token of a file's sidecar record (see AttributeSidecar).
inline constexpr const char* kSidecarLinkXattr = "user.zem.sidecar";
// The stamp of the process writing a temporary file (see TemporaryFile).
inline constexpr const char* kTemporaryStampXattr = "user.zem.temporary";
// The file type is kept where freedesktop tools look for it.
inline constexpr const char* kMimeTypeXattr = "user.mime_type";
// The largest value the system accepts for one attribute.
inline constexpr size_t kMaxValueSize = 65536;

// "META:name" -> "user.META:name", "BEOS:TYPE" -> "user.mime_type".
// B_NAME_TOO_LONG or B_BAD_VALUE for a name the system cannot hold.
status_t XattrName(const char* name, std::string* xattrName);
// The reverse; false for xattrs that are not attributes (other namespaces,
// the type table).
bool AttributeName(const std::string& xattrName, std::string* name);

// The file's attribute space refused the value, for lack of room or of
// support: it can still go to the sidecar. A full volume, a quota or a
// permission error would refuse the sidecar too, so they are not refusals.
inline bool
IsRefusal(status_t status)
{
	return status == B_ATTRIBUTE_TOO_BIG || status == B_NOT_SUPPORTED;
}

// The status for a failed attribute call's errno (ENODATA: no such
// attribute, ENOTSUP: no attribute support, E2BIG/ERANGE: too big).
status_t StatusForError(int error);

status_t ReadValue(int fd, const std::string& xattrName, std::string* value);
// Size only, without reading the bytes.
status_t ValueSize(int fd, const std::string& xattrName, off_t* size);
// A failure with ENOSPC is told apart: a volume with room left means the
// file's attribute space is full (B_ATTRIBUTE_TOO_BIG), else B_DEVICE_FULL.
status_t WriteValue(int fd, const std::string& xattrName, const void* data, size_t size);

// A file without a table has an empty one; a damaged table gives what it
// still holds, since the values themselves are intact.
status_t ReadTypes(int fd, AttributeTypeTable* table);
// An empty table removes the extra attribute.
status_t WriteTypes(int fd, const AttributeTypeTable& table);

// The attribute names of the file, in the system's order.
status_t ListNames(int fd, std::vector<std::string>* names);

// Reads and writes, by the rules above, with the type bookkeeping.
status_t GetInfo(int fd, const char* name, attr_info* info);
ssize_t Read(int fd, const char* name, off_t offset, void* buffer, size_t length);
ssize_t Write(
    int fd, const char* name, type_code type, off_t offset, const void* buffer, size_t length);
status_t Remove(int fd, const char* name);

} // namespace AttributeIO
