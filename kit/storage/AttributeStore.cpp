/*
 * Presents a file's attributes as one set, although a value may sit in an extended attribute or in
 * a sidecar record found through the file's token. Reads try the extended attribute first and turn
 * to the sidecar when it is missing or unsupported. Write looks in the sidecar first, so that a
 * value living there is rewritten or moved back, not doubled. Changes to a sidecar locate, edit
 * and store it whole under one lock, taken by the public functions and not by the helpers.
 * FollowRename, ForgetReplaced and ForgetRemoved run after the change to the folder, to move or
 * drop records.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeStore.h>
#include <storage/AttributeTypeTable.h>
#include <storage/StorageIO.h>
#include <support/PathParts.h>
#include <support/RandomHex.h>

namespace {

// Size of the buffers a link value is read into; getxattr fails with ERANGE for a longer value, so
// a token is not cut short.
constexpr size_t kMaxTokenSize = 64;
constexpr const char* kDeletedSuffix = " (deleted)";

// Must be held from loading a sidecar until it is stored: the file is replaced whole, so two
// threads working from the same old copy would lose one another's records. The mutex is not
// recursive, so code that holds it must not call a function that takes it.
std::mutex&
SidecarLock()
{
	static std::mutex lock;
	return lock;
}

// Where the open file is now, renames since it was opened included.
std::string
CurrentPath(int fd, const std::string& openedAs)
{
	char link[PATH_MAX];
	std::string proc = "/proc/self/fd/" + std::to_string(fd);
	ssize_t size = StorageIO::ReadLink(proc.c_str(), link, sizeof(link) - 1);
	// Pipes and sockets give texts such as "pipe:[123]", which are no paths.
	if (size > 0 && link[0] == '/') {
		std::string path(link, size_t(size));
		size_t suffix = std::strlen(kDeletedSuffix);
		// The kernel adds this suffix once the file's name is gone. A file really named that way
		// also ends up in the fallback below.
		if (path.size() <= suffix
		    || path.compare(path.size() - suffix, suffix, kDeletedSuffix) != 0)
			return path;
	}
	char resolved[PATH_MAX];
	return realpath(openedAs.c_str(), resolved) != nullptr ? std::string(resolved) : openedAs;
}

// Reads errno, so nothing may come between the getxattr call and this one. A filesystem without
// attributes counts as success with the empty token, while a file that merely has no link gives
// B_ENTRY_NOT_FOUND.
status_t
TokenFromResult(ssize_t size, const char* buffer, std::string* token)
{
	if (size >= 0) {
		token->assign(buffer, size_t(size));
		return B_OK;
	}
	if (errno == ENOTSUP) {
		token->clear();
		return B_OK;
	}
	return errno == ENODATA ? B_ENTRY_NOT_FOUND : AttributeIO::StatusForError(errno);
}

// The sidecar holding a file's record: the one of its name, else any in
// its folder with the record (the file was renamed or linked behind the
// kit's back). When none has it, the one of its name, to write to.
struct Located {
	std::string path;
	AttributeSidecar sidecar;
	// While this is false, sidecar may still hold records of other files, which have to survive
	// the next store.
	bool found = false;
	// Also set for an unsupported version; StoreSidecar then moves the file aside before it
	// writes.
	bool damaged = false;
	// Neither read nor missing nor damaged (no permission, an I/O error):
	// it must not be written over.
	status_t unreadable = B_OK;

	const SidecarEntries* Record(const std::string& token) const
	{
		return found ? sidecar.Record(token) : nullptr;
	}
};

// Loads one sidecar after another until one has the token, so a miss costs a read of each in the
// folder. Sidecars that fail to load are passed over, and a folder that cannot be opened counts as
// a miss.
bool
SearchFolder(
    const std::string& folder, const std::string& skip, const std::string& token, Located* at)
{
	DIR* dir = StorageIO::OpenDir(folder.c_str());
	if (dir == nullptr)
		return false;
	bool found = false;
	while (!found) {
		struct dirent* entry = StorageIO::ReadDir(dir);
		if (entry == nullptr)
			break;
		if (!AttributeSidecar::IsSidecarName(entry->d_name))
			continue;
		std::string path = PathParts::Join(folder, entry->d_name);
		AttributeSidecar sidecar;
		if (path == skip || sidecar.Load(path) != B_OK || !sidecar.HasRecord(token))
			continue;
		at->path = path;
		at->sidecar = std::move(sidecar);
		found = true;
	}
	StorageIO::CloseDir(dir);
	return found;
}

// Fills at in one of four ways: found, not found but writable, damaged, or unreadable. Expects a
// fresh Located, since it does not reset found or unreadable on the way in.
void
Locate(const std::string& filePath, const std::string& token, Located* at)
{
	at->path = AttributeSidecar::PathFor(filePath);
	status_t status = at->sidecar.Load(at->path);
	at->damaged = status == B_BAD_DATA || status == B_UNSUPPORTED_VERSION;
	if (status == B_OK && at->sidecar.HasRecord(token)) {
		at->found = true;
		return;
	}
	Located elsewhere;
	if (SearchFolder(PathParts::Folder(filePath), at->path, token, &elsewhere)) {
		// The fresh Located replaces damaged as well, so trouble with the sidecar of the file's
		// own name does not touch the one that was found.
		elsewhere.found = true;
		*at = std::move(elsewhere);
		return;
	}
	// When the load worked and only the token was missing, the loaded records stay, or the next
	// store would drop those of other files.
	if (status != B_OK)
		at->sidecar = AttributeSidecar();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND && !at->damaged)
		at->unreadable = status;
}

// Without a mode to copy, the sidecar is open to its owner only. The file type bits may stay in,
// as Store masks them.
mode_t
ModeOf(int fd)
{
	struct stat st;
	return StorageIO::Fstat(fd, &st) == 0 ? st.st_mode : 0600;
}

// The value a write leaves: the old bytes before offset, a zero-filled
// gap, then the new bytes, ending there.
std::string
Compose(std::string old, off_t offset, const void* buffer, size_t length)
{
	// Both cuts and pads: "abcdef" with "XY" at offset 3 gives "abcXY", at offset 8 it gives
	// "abcdef", two zero bytes and "XY". The offset must not be negative, which Write checks.
	old.resize(size_t(offset), '\0');
	old.append(static_cast<const char*>(buffer), length);
	return old;
}

status_t
StoreSidecar(Located* at, int fd)
{
	if (at->unreadable != B_OK)
		return at->unreadable;
	if (at->damaged) {
		// Its bytes are kept under another name; it was unreadable anyway.
		AttributeSidecar::MoveAside(at->path);
		// Keeps a second store through the same Located, as when MoveToSidecar takes its change
		// back, from moving the new sidecar aside.
		at->damaged = false;
	}
	return at->sidecar.Store(at->path, ModeOf(fd));
}

// Removes the record with its last entry, so that Store can see an empty store and delete the
// file.
void
DropEntry(Located* at, const std::string& token, const std::string& name)
{
	SidecarEntries& entries = at->sidecar.EditRecord(token);
	entries.erase(name);
	if (entries.empty())
		at->sidecar.RemoveRecord(token);
}

// A value that lives in the sidecar: back to an extended attribute when it
// now fits, else replaced in the sidecar.
ssize_t
RewriteSidecarValue(int fd, Located* at, const std::string& token, const char* name, type_code type,
    off_t offset, const void* buffer, size_t length)
{
	// Refers into the map, so it is dead once DropEntry has erased the entry; the branch that does
	// so must not use it again.
	SidecarValue& stored = at->sidecar.EditRecord(token)[name];
	std::string value = Compose(stored.bytes, offset, buffer, length);
	// Writes the composed value from offset 0, since the old bytes are in the sidecar and not in
	// the extended attribute.
	ssize_t result = AttributeIO::Write(fd, name, type, 0, value.data(), value.size());
	if (result >= 0) {
		DropEntry(at, token, name);
		status_t status = StoreSidecar(at, fd);
		if (status == B_OK)
			return ssize_t(length);
		// The sidecar on disk still has the old value. Reads prefer the extended attribute, so it
		// has to go for the failed write to leave the old value in force.
		AttributeIO::Remove(fd, name);
		return status;
	}
	// Any other error ends the write with the sidecar on disk unchanged.
	if (!AttributeIO::IsRefusal(status_t(result)))
		return result;
	stored = SidecarValue { type, value };
	status_t status = StoreSidecar(at, fd);
	// Reports the caller's length, not that of the composed value, as a write at an offset should.
	return status == B_OK ? ssize_t(length) : status;
}

// A value the filesystem refused: into the sidecar, and the extended
// attribute's old value goes.
ssize_t
MoveToSidecar(int fd, const std::string& filePath, std::string token, bool haveToken,
    const char* name, type_code type, off_t offset, const void* buffer, size_t length,
    status_t refusal)
{
	std::string xattr;
	AttributeIO::XattrName(name, &xattr);
	std::string old;
	// At offset 0 Compose keeps nothing of the old value, so it need not be read.
	if (offset > 0) {
		status_t status = AttributeIO::ReadValue(fd, xattr, &old);
		if (status != B_OK && status != B_ENTRY_NOT_FOUND && status != B_NOT_SUPPORTED)
			return status;
	}
	// The link is set before the record is written, because the record is stored under its token;
	// if a later step fails, the link comes off again at the end.
	if (!haveToken) {
		token = AttributeStore::NewToken();
		// No room even for the link: nothing changed, and the refusal stands.
		if (StorageIO::Fsetxattr(fd, AttributeIO::kSidecarLinkXattr, token.data(), token.size(), 0)
		    != 0)
			return refusal;
	}
	Located at;
	Locate(filePath, token, &at);
	at.sidecar.EditRecord(token)[name]
	    = SidecarValue { type, Compose(old, offset, buffer, length) };
	status_t status = StoreSidecar(&at, fd);
	// A folder that takes no sidecar either (read-only, /proc): the file's
	// refusal says best why; a full disk or an I/O error speaks for itself.
	if (status != B_OK && status != B_DEVICE_FULL && status != B_QUOTA_EXCEEDED
	    && status != B_IO_ERROR)
		status = refusal;
	if (status == B_OK) {
		// Only after the sidecar is stored, so an earlier failure loses nothing. The old extended
		// attribute must go, as Read would return it ahead of the new value.
		status = AttributeIO::Remove(fd, name);
		if (status == B_ENTRY_NOT_FOUND || status == B_NOT_SUPPORTED)
			return ssize_t(length);
		if (status == B_OK)
			return ssize_t(length);
		// The old attribute could not be removed and would hide the new value, so the sidecar
		// entry is taken back and the write fails.
		DropEntry(&at, token, name);
		StoreSidecar(&at, fd);
	}
	// Only a link set by this call is removed; an older one may lead to other values in the
	// record.
	if (!haveToken)
		StorageIO::Fremovexattr(fd, AttributeIO::kSidecarLinkXattr);
	return status;
}

// On false, status tells a value that is absent from one that may be lost in a damaged sidecar.
// Readers take no lock: Store replaces the file by a rename, so a load sees the old or the new one
// whole.
bool
FindInSidecar(
    int fd, const std::string& path, const char* name, SidecarValue* value, status_t* status)
{
	std::string token;
	*status = AttributeStore::ReadToken(fd, &token);
	if (*status != B_OK)
		return false;
	Located at;
	Locate(CurrentPath(fd, path), token, &at);
	const SidecarEntries* record = at.Record(token);
	auto found = record != nullptr ? record->find(name) : SidecarEntries::const_iterator();
	// record must be tested first, since without one found belongs to no map.
	if (record == nullptr || found == record->end()) {
		*status = at.damaged ? B_BAD_DATA : B_ENTRY_NOT_FOUND;
		return false;
	}
	*value = found->second;
	return true;
}

// Takes out of tokens those that an entry of the folder carries. False
// when any entry could not be asked or the folder changed meanwhile (a
// rename can hide an entry from the listing): then nothing may count as
// unclaimed.
bool
StrikeClaimed(const std::string& folder, std::set<std::string>* tokens)
{
	struct stat before;
	struct stat after;
	if (StorageIO::Stat(folder.c_str(), &before) != 0)
		return false;
	DIR* dir = StorageIO::OpenDir(folder.c_str());
	if (dir == nullptr)
		return false;
	bool sure = true;
	// Stops early once every token is claimed, as nothing is left to decide.
	while (sure && !tokens->empty()) {
		struct dirent* entry = StorageIO::ReadDir(dir);
		if (entry == nullptr) {
			sure = errno == 0;
			break;
		}
		// Sidecars hold records and do not claim them.
		if (AttributeSidecar::IsSidecarName(entry->d_name))
			continue;
		char token[kMaxTokenSize];
		std::string path = PathParts::Join(folder, entry->d_name);
		// Does not follow symbolic links, so a link in the folder does not claim the token of its
		// target.
		ssize_t size = StorageIO::Lgetxattr(
		    path.c_str(), AttributeIO::kSidecarLinkXattr, token, sizeof(token));
		if (size >= 0)
			tokens->erase(std::string(token, size_t(size)));
		else if (errno != ENODATA && errno != ENOTSUP)
			sure = false;
	}
	StorageIO::CloseDir(dir);
	// Equal modification times, to the nanosecond, are taken as proof that no entry came or went
	// during the listing.
	return sure && StorageIO::Stat(folder.c_str(), &after) == 0
	    && after.st_mtim.tv_sec == before.st_mtim.tv_sec
	    && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// Removes the records of tokens that no entry of the file's folder carries,
// from whichever of its sidecars holds them. A copy or a link still
// carrying a token keeps its record.
void
DropUnclaimed(const std::string& filePath, std::set<std::string> tokens)
{
	// The set is a private copy, which StrikeClaimed thins out; on an unsure answer no record is
	// dropped.
	if (tokens.empty() || !StrikeClaimed(PathParts::Folder(filePath), &tokens))
		return;
	// Each token is located afresh, because the store for the one before may have rewritten the
	// same sidecar, and an older copy would bring the dropped record back.
	for (const std::string& token : tokens) {
		Located at;
		Locate(filePath, token, &at);
		if (!at.found)
			continue;
		at.sidecar.RemoveRecord(token);
		struct stat st;
		// Takes the mode from the sidecar itself, since the file it served may be gone.
		at.sidecar.Store(at.path, StorageIO::Lstat(at.path.c_str(), &st) == 0 ? st.st_mode : 0600);
	}
}

// Both mean that the extended attributes have no answer and the sidecar should be asked; other
// errors go straight to the caller.
bool
IsMissing(status_t status)
{
	return status == B_ENTRY_NOT_FOUND || status == B_NOT_SUPPORTED;
}

} // namespace

namespace AttributeStore {

status_t
ReadToken(int fd, std::string* token)
{
	char buffer[kMaxTokenSize];
	ssize_t size = StorageIO::Fgetxattr(fd, AttributeIO::kSidecarLinkXattr, buffer, sizeof(buffer));
	return TokenFromResult(size, buffer, token);
}

status_t
ReadTokenAt(const std::string& path, std::string* token)
{
	char buffer[kMaxTokenSize];
	ssize_t size = StorageIO::Lgetxattr(
	    path.c_str(), AttributeIO::kSidecarLinkXattr, buffer, sizeof(buffer));
	return TokenFromResult(size, buffer, token);
}

std::string
NewToken()
{
	return RandomHex(8);
}

// Keeps a token that is already there, so existing records stay reachable. Without attribute
// support it succeeds with the empty token and sets nothing.
status_t
EnsureToken(int fd, std::string* token)
{
	status_t status = ReadToken(fd, token);
	if (status != B_ENTRY_NOT_FOUND)
		return status;
	*token = NewToken();
	if (StorageIO::Fsetxattr(fd, AttributeIO::kSidecarLinkXattr, token->data(), token->size(), 0)
	    == 0)
		return B_OK;
	// Here ENOSPC is reported as lack of room for the attribute, not as a full disk.
	return errno == ENOSPC ? B_ATTRIBUTE_TOO_BIG : AttributeIO::StatusForError(errno);
}

ssize_t
Read(int fd, const std::string& path, const char* name, off_t offset, void* buffer, size_t length)
{
	ssize_t result = AttributeIO::Read(fd, name, offset, buffer, length);
	if (!IsMissing(status_t(result)))
		return result;
	SidecarValue value;
	status_t status;
	// When neither place has the value, the first error stands; a damaged sidecar or a failed
	// token read is reported instead.
	if (!FindInSidecar(fd, path, name, &value, &status))
		return IsMissing(status) ? result : status;
	// Reading at or past the end gives 0, as at the end of a file.
	if (size_t(offset) >= value.bytes.size())
		return 0;
	// For a value of 10 bytes, offset 4 and length 100 copy 6 bytes.
	size_t count = std::min(length, value.bytes.size() - size_t(offset));
	std::memcpy(buffer, value.bytes.data() + offset, count);
	return ssize_t(count);
}

ssize_t
Write(int fd, const std::string& path, const char* name, type_code type, off_t offset,
    const void* buffer, size_t length)
{
	std::string xattr;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	status_t status = AttributeIO::XattrName(name, &xattr);
	if (status != B_OK)
		return status;
	// The offset is known not to be negative here, so the cast keeps its value.
	if (uint64(offset) + length > AttributeIO::kMaxValueSize)
		return B_ATTRIBUTE_TOO_BIG;
	std::lock_guard<std::mutex> guard(SidecarLock());
	// Resolved under the lock and from the descriptor, so that a renamed file leads to the sidecar
	// of its present name.
	std::string filePath = CurrentPath(fd, path);
	std::string token;
	bool haveToken = ReadToken(fd, &token) == B_OK;
	if (haveToken) {
		Located at;
		Locate(filePath, token, &at);
		const SidecarEntries* record = at.Record(token);
		// A value in the sidecar must be rewritten from there: a direct write at an offset would
		// miss its old bytes and leave two values under one name.
		if (record != nullptr && record->count(name) != 0)
			return RewriteSidecarValue(fd, &at, token, name, type, offset, buffer, length);
	}
	ssize_t result = AttributeIO::Write(fd, name, type, offset, buffer, length);
	if (result >= 0 || !AttributeIO::IsRefusal(status_t(result)))
		return result;
	return MoveToSidecar(
	    fd, filePath, token, haveToken, name, type, offset, buffer, length, status_t(result));
}

// Asks in the same order as Read, so type and size describe the value that Read would return.
status_t
GetInfo(int fd, const std::string& path, const char* name, attr_info* info)
{
	status_t status = AttributeIO::GetInfo(fd, name, info);
	if (!IsMissing(status))
		return status;
	SidecarValue value;
	status_t found;
	if (!FindInSidecar(fd, path, name, &value, &found))
		return IsMissing(found) ? status : found;
	info->type = value.type;
	info->size = off_t(value.bytes.size());
	return B_OK;
}

status_t
ListNames(int fd, const std::string& path, std::vector<std::string>* names)
{
	status_t status = AttributeIO::ListNames(fd, names);
	if (status != B_OK && status != B_NOT_SUPPORTED)
		return status;
	std::string token;
	// Without a token there is no record to add, and a filesystem without attributes then lists as
	// empty, not as an error.
	if (ReadToken(fd, &token) != B_OK)
		return status == B_NOT_SUPPORTED ? B_OK : status;
	Located at;
	Locate(CurrentPath(fd, path), token, &at);
	const SidecarEntries* record = at.Record(token);
	if (record == nullptr)
		return B_OK;
	for (const auto& [name, value] : *record) {
		// A name present in both places is listed once.
		if (std::find(names->begin(), names->end(), name) == names->end())
			names->push_back(name);
	}
	return B_OK;
}

status_t
Remove(int fd, const std::string& path, const char* name)
{
	status_t status = AttributeIO::Remove(fd, name);
	if (!IsMissing(status))
		return status;
	std::lock_guard<std::mutex> guard(SidecarLock());
	std::string token;
	if (ReadToken(fd, &token) != B_OK)
		return B_ENTRY_NOT_FOUND;
	Located at;
	Locate(CurrentPath(fd, path), token, &at);
	const SidecarEntries* record = at.Record(token);
	if (record == nullptr || record->count(name) == 0)
		return B_ENTRY_NOT_FOUND;
	DropEntry(&at, token, name);
	// Deletes the sidecar file if this was its last record. The link stays on the file, so a later
	// refused write uses the same token.
	return StoreSidecar(&at, fd);
}

status_t
ReadAll(int fd, const std::string& path, SidecarEntries* attributes, bool* damaged)
{
	attributes->clear();
	if (damaged != nullptr)
		*damaged = false;
	std::vector<std::string> names;
	status_t status = AttributeIO::ListNames(fd, &names);
	if (status != B_OK && status != B_NOT_SUPPORTED)
		return status;
	AttributeTypeTable types;
	// Without a readable type table the values are still returned, with the types an empty table
	// gives.
	if (status == B_OK && AttributeIO::ReadTypes(fd, &types) != B_OK)
		types = AttributeTypeTable();
	for (const std::string& name : names) {
		std::string xattr;
		SidecarValue value;
		value.type = types.TypeOf(name);
		status = AttributeIO::XattrName(name.c_str(), &xattr);
		if (status == B_OK)
			status = AttributeIO::ReadValue(fd, xattr, &value.bytes);
		// Removed since it was listed.
		if (status == B_ENTRY_NOT_FOUND)
			continue;
		if (status != B_OK)
			return status;
		(*attributes)[name] = std::move(value);
	}
	std::string token;
	if (ReadToken(fd, &token) != B_OK)
		return B_OK;
	Located at;
	Locate(CurrentPath(fd, path), token, &at);
	// Damage matters only while the record is missing; one found in another sidecar is complete.
	if (damaged != nullptr)
		*damaged = at.damaged && !at.found;
	if (const SidecarEntries* record = at.Record(token)) {
		// emplace keeps a value already read from an extended attribute, which matches the order
		// in Read.
		for (const auto& [name, value] : *record)
			attributes->emplace(name, value);
	}
	return B_OK;
}

bool
Has(const std::string& path, const char* name)
{
	std::string xattr;
	if (AttributeIO::XattrName(name, &xattr) != B_OK)
		return false;
	// A size of zero asks only for the value's length, so nothing is copied.
	if (StorageIO::Lgetxattr(path.c_str(), xattr.c_str(), nullptr, 0) >= 0)
		return true;
	std::string value;
	// errno is still the one Lgetxattr left, so no call that may set it can go before this test.
	return (errno == ENODATA || errno == ENOTSUP) && ReadValue(path, name, &value) == B_OK;
}

status_t
ReadValue(const std::string& path, const char* name, std::string* value, type_code* type)
{
	std::string xattr;
	status_t status = AttributeIO::XattrName(name, &xattr);
	if (status != B_OK)
		return status;
	ssize_t size = StorageIO::Lgetxattr(path.c_str(), xattr.c_str(), nullptr, 0);
	if (size >= 0) {
		value->resize(size_t(size));
		// The value may change between the two calls: a shorter one is trimmed below, a longer one
		// fails with ERANGE.
		size = StorageIO::Lgetxattr(path.c_str(), xattr.c_str(), value->data(), value->size());
		if (size >= 0) {
			value->resize(size_t(size));
			// Derived from the name alone; ReadAll consults the file's type table instead.
			if (type != nullptr)
				*type = AttributeTypeTable::ImpliedType(name);
			return B_OK;
		}
	}
	// Also reached when the attribute vanished between the two calls, in which case the sidecar is
	// still asked.
	if (errno != ENODATA && errno != ENOTSUP)
		return AttributeIO::StatusForError(errno);
	std::string token;
	status = AttributeStore::ReadTokenAt(path, &token);
	if (status != B_OK)
		return status;
	Located at;
	Locate(path, token, &at);
	const SidecarEntries* record = at.Record(token);
	auto found = record != nullptr ? record->find(name) : SidecarEntries::const_iterator();
	if (record == nullptr || found == record->end())
		return B_ENTRY_NOT_FOUND;
	*value = found->second.bytes;
	if (type != nullptr)
		*type = found->second.type;
	return B_OK;
}

// Call it after the rename, since the token is read from the file at its new name. A record that
// is not in the old name's sidecar stays where it is.
void
FollowRename(const std::string& from, const std::string& to)
{
	std::string token;
	if (AttributeStore::ReadTokenAt(to, &token) != B_OK)
		return;
	std::lock_guard<std::mutex> guard(SidecarLock());
	AttributeSidecar source;
	std::string sourcePath = AttributeSidecar::PathFor(from);
	const SidecarEntries* record = nullptr;
	if (source.Load(sourcePath) == B_OK)
		record = source.Record(token);
	if (record == nullptr)
		return;
	// The record goes to the new name's sidecar first and leaves the old
	// one after, so a crash between the two leaves it findable.
	std::string targetPath = AttributeSidecar::PathFor(to);
	AttributeSidecar target;
	// Left behind, the record is still found.
	if (target.LoadForUpdate(targetPath) != B_OK)
		return;
	// Copies the record while source still owns it; record points into source and dies with
	// RemoveRecord below.
	target.EditRecord(token) = *record;
	struct stat st;
	mode_t mode = StorageIO::Lstat(to.c_str(), &st) == 0 ? st.st_mode : 0600;
	if (target.Store(targetPath, mode) != B_OK)
		return;
	source.RemoveRecord(token);
	// Deletes the old sidecar if that was its last record.
	source.Store(sourcePath, mode);
}

// Call it once the new file is in place. Candidates are the replaced file's token and the tokens
// in this name's sidecar, which also catches records left by earlier files of the same name.
void
ForgetReplaced(const std::string& path, const std::string& goneToken)
{
	std::lock_guard<std::mutex> guard(SidecarLock());
	std::string token;
	ReadTokenAt(path, &token);
	std::set<std::string> tokens;
	if (!goneToken.empty())
		tokens.insert(goneToken);
	AttributeSidecar sidecar;
	if (sidecar.Load(AttributeSidecar::PathFor(path)) == B_OK) {
		for (const auto& [recordToken, entries] : sidecar.Records()) {
			// The empty token is the record of a file that keeps no attributes.
			if (!recordToken.empty())
				tokens.insert(recordToken);
		}
	}
	// The file now at this path keeps its record, whatever the folder listing says.
	tokens.erase(token);
	DropUnclaimed(path, std::move(tokens));
}

// The token has to be read before the file is removed and this called after, because an entry that
// still carries it keeps the record alive.
void
ForgetRemoved(const std::string& path, const std::string& token)
{
	std::lock_guard<std::mutex> guard(SidecarLock());
	DropUnclaimed(path, { token });
}

} // namespace AttributeStore
