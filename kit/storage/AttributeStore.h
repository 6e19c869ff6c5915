// A file's attributes wherever they are kept: as extended attributes, and,
// for those the filesystem refused for lack of room or support, in the
// file's sidecar (AttributeSidecar). An attribute lives in one place only:
// a write that the filesystem takes removes the sidecar's copy, one it
// refuses goes to the sidecar and removes the extended attribute. Reads
// look at the extended attribute first. BNode, the query walk and the
// index read through here, so the split never shows.
//
// Paths are those of the file itself, not of a link to it. Writes to one
// sidecar are serialised within the process; two processes writing the
// same file's refused attributes at once may lose one of the writes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <storage/AttributeSidecar.h>
#include <storage/StorageDefs.h>

namespace AttributeStore {

// The file's token naming its sidecar record. B_ENTRY_NOT_FOUND when it has
// none; on a filesystem without attributes B_OK with the empty token.
status_t ReadToken(int fd, std::string* token);
// The same by path, a final symbolic link not followed.
status_t ReadTokenAt(const std::string& path, std::string* token);
// A fresh random token.
std::string NewToken();
// Gives the file a token unless it has one; the refusal when there is no
// room even for that.
status_t EnsureToken(int fd, std::string* token);

ssize_t Read(
    int fd, const std::string& path, const char* name, off_t offset, void* buffer, size_t length);
ssize_t Write(int fd, const std::string& path, const char* name, type_code type, off_t offset,
    const void* buffer, size_t length);
status_t GetInfo(int fd, const std::string& path, const char* name, attr_info* info);
// Extended attributes in the system's order, then the sidecar's.
status_t ListNames(int fd, const std::string& path, std::vector<std::string>* names);
status_t Remove(int fd, const std::string& path, const char* name);

// Every attribute with its type and value. damaged is set when a sidecar
// the file names cannot be read; what could be read is still given.
status_t ReadAll(
    int fd, const std::string& path, SidecarEntries* attributes, bool* damaged = nullptr);

// By path, without following a final symbolic link: for the query walk and
// the attribute index.
bool Has(const std::string& path, const char* name);
status_t ReadValue(
    const std::string& path, const char* name, std::string* value, type_code* type = nullptr);

// The file at from has just been renamed to to: its sidecar record goes
// along. A record left behind is still found, just more slowly.
void FollowRename(const std::string& from, const std::string& to);
// The file at path has just replaced one of goneToken (empty: none): that
// record goes, wherever in the folder it is, and so do the records of the
// file's sidecar that no file of the folder carries any more (those of
// saves a crash cut short). A record some file of the folder still carries
// (a copy made with cp -a, a renamed file) stays, and any doubt keeps one.
void ForgetReplaced(const std::string& path, const std::string& goneToken);
// The file at path, of that token, has been removed for good (or never got
// its name): its record goes unless another file of the folder carries it.
void ForgetRemoved(const std::string& path, const std::string& token);

} // namespace AttributeStore
