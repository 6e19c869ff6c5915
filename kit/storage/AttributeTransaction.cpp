#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeStore.h>
#include <storage/AttributeTransaction.h>
#include <storage/AttributeTypeTable.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/PathParts.h>

namespace {

constexpr mode_t kModeBits = 07777;

std::mutex&
CommitLock()
{
	static std::mutex lock;
	return lock;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
	explicit Descriptor(int fd)
	    : fFd(fd)
	{ }
	~Descriptor()
	{
		if (fFd >= 0)
			StorageIO::Close(fFd);
	}
	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;
	int Get() const { return fFd; }

private:
	int fFd;
};

status_t
CopyContents(int from, TemporaryFile* to)
{
	char buffer[16384];
	for (off_t at = 0;;) {
		ssize_t got = StorageIO::Pread(from, buffer, sizeof(buffer), at);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return BStatusFromErrno(errno);
		if (got == 0)
			return B_OK;
		status_t status = to->WriteAll(buffer, size_t(got));
		if (status != B_OK)
			return status;
		at += got;
	}
}

std::vector<std::string>
XattrList(int fd)
{
	std::vector<std::string> names;
	ssize_t size = StorageIO::Flistxattr(fd, nullptr, 0);
	if (size <= 0)
		return names;
	std::string list(size_t(size), '\0');
	size = StorageIO::Flistxattr(fd, list.data(), list.size());
	for (size_t at = 0; size > 0 && at < size_t(size);) {
		size_t end = list.find('\0', at);
		if (end == std::string::npos || end > size_t(size))
			end = size_t(size);
		names.push_back(list.substr(at, end - at));
		at = end + 1;
	}
	return names;
}

// Extended attributes outside the user namespace (access lists, trusted
// ones): copied, or the replacement would not be faithful. Security labels
// are the system's to give and are left to it.
status_t
CopySystemXattrs(int from, int to)
{
	for (const std::string& name : XattrList(from)) {
		if (name.compare(0, 5, "user.") == 0 || name.compare(0, 9, "security.") == 0)
			continue;
		std::string value;
		status_t status = AttributeIO::ReadValue(from, name, &value);
		if (status == B_ENTRY_NOT_FOUND)
			continue;
		if (status != B_OK)
			return status;
		if (StorageIO::Fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
			return BStatusFromErrno(errno);
	}
	return B_OK;
}

status_t
MatchOwnerAndMode(int fd, const struct stat& st)
{
	struct stat now;
	if (StorageIO::Fstat(fd, &now) != 0)
		return BStatusFromErrno(errno);
	if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid)
	    && fchown(fd, st.st_uid, st.st_gid) != 0)
		return BStatusFromErrno(errno);
	// A change of owner clears the set-ID bits; the mode goes on last.
	return fchmod(fd, st.st_mode & kModeBits) == 0 ? B_OK : BStatusFromErrno(errno);
}

// Unchanged attributes first, so other programs' values keep their place
// in the attribute block; then the changes in the order given.
std::vector<std::string>
WriteOrder(const SidecarEntries& after, const std::vector<std::string>& changed)
{
	std::vector<std::string> order;
	for (const auto& [name, value] : after) {
		if (std::find(changed.begin(), changed.end(), name) == changed.end())
			order.push_back(name);
	}
	for (const std::string& name : changed) {
		if (after.count(name) != 0)
			order.push_back(name);
	}
	return order;
}

// Writes the attributes that fit as extended attributes; the others come
// back in overflow.
status_t
PlaceAttributes(int fd, const SidecarEntries& after, const std::vector<std::string>& order,
    SidecarEntries* overflow)
{
	AttributeTypeTable types;
	std::vector<std::string> typed;
	for (const std::string& name : order) {
		const SidecarValue& value = after.at(name);
		std::string xattr;
		status_t status = AttributeIO::XattrName(name.c_str(), &xattr);
		if (status == B_OK)
			status = AttributeIO::WriteValue(fd, xattr, value.bytes.data(), value.bytes.size());
		if (AttributeIO::IsRefusal(status)) {
			(*overflow)[name] = value;
			continue;
		}
		if (status != B_OK)
			return status;
		if (types.SetType(name, value.type))
			typed.push_back(name);
	}
	status_t status = AttributeIO::WriteTypes(fd, types);
	if (!AttributeIO::IsRefusal(status))
		return status;
	// No room for the type table: the typed values go beside it instead.
	for (const std::string& name : typed) {
		std::string xattr;
		AttributeIO::XattrName(name.c_str(), &xattr);
		StorageIO::Fremovexattr(fd, xattr.c_str());
		(*overflow)[name] = after.at(name);
	}
	return B_OK;
}

// No user attributes at all: a filesystem without extended attributes, or
// one that lists them but takes none of ours (ramfs, older tmpfs).
bool
RefusesUserAttributes(int fd)
{
	return StorageIO::Fgetxattr(fd, AttributeIO::kSidecarLinkXattr, nullptr, 0) < 0
	    && errno == ENOTSUP;
}

} // namespace

void
AttributeTransaction::Set(const std::string& name, type_code type, std::string bytes)
{
	Remove(name);
	fChanges.back().second = SidecarValue { type, std::move(bytes) };
}

void
AttributeTransaction::Remove(const std::string& name)
{
	for (auto it = fChanges.begin(); it != fChanges.end(); ++it) {
		if (it->first == name) {
			fChanges.erase(it);
			break;
		}
	}
	fChanges.emplace_back(name, std::nullopt);
}

SidecarEntries
AttributeTransaction::Apply(const SidecarEntries& before) const
{
	SidecarEntries after = before;
	for (const auto& [name, value] : fChanges) {
		if (value.has_value())
			after[name] = *value;
		else
			after.erase(name);
	}
	return after;
}

status_t
AttributeTransaction::Commit(const std::string& path)
{
	fMethod = Method::kNone;
	for (const auto& [name, value] : fChanges) {
		std::string xattr;
		status_t status = AttributeIO::XattrName(name.c_str(), &xattr);
		if (status == B_OK && value.has_value() && value->bytes.size() > AttributeIO::kMaxValueSize)
			status = B_ATTRIBUTE_TOO_BIG;
		if (status != B_OK)
			return status;
	}
	char resolved[PATH_MAX];
	if (realpath(path.c_str(), resolved) == nullptr)
		return BStatusFromErrno(errno);
	fTarget = resolved;
	Descriptor fd(StorageIO::Open(fTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
	struct stat st;
	if (fd.Get() < 0 || StorageIO::Fstat(fd.Get(), &st) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISREG(st.st_mode))
		return S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_BAD_VALUE;

	std::lock_guard<std::mutex> guard(CommitLock());
	TemporaryFile::RemoveStrays(PathParts::Folder(fTarget));
	SidecarEntries before;
	bool damaged = false;
	status_t status = AttributeStore::ReadAll(fd.Get(), fTarget, &before, &damaged);
	if (status == B_OK && RefusesUserAttributes(fd.Get()))
		return WriteSidecarOnly(fd.Get(), st, before);
	if (status != B_OK)
		return status;
	bool fallBack = st.st_nlink > 1;
	if (!fallBack) {
		status = Replace(fd.Get(), st, before, &fallBack);
		if (!fallBack) {
			fMethod = status == B_OK ? Method::kReplaced : Method::kNone;
			return status;
		}
	}
	status = WriteInPlace(fd.Get(), before);
	fMethod = status == B_OK ? Method::kInPlace : Method::kNone;
	return status;
}

status_t
AttributeTransaction::Replace(
    int fd, const struct stat& st, const SidecarEntries& before, bool* fallBack)
{
	TemporaryFile temp;
	std::string token = AttributeStore::NewToken();
	SidecarEntries overflow;
	status_t status = BuildReplacement(fd, st, before, token, &temp, &overflow, fallBack);
	if (status != B_OK)
		return status;
	std::string oldToken;
	if (AttributeStore::ReadToken(fd, &oldToken) != B_OK)
		oldToken.clear();
	if (!overflow.empty()) {
		// The new record joins those of other files; the old file's stays
		// until the rename, so a crash before it leaves the old file whole.
		std::string sidecarPath = AttributeSidecar::PathFor(fTarget);
		AttributeSidecar sidecar;
		status = sidecar.LoadForUpdate(sidecarPath);
		if (status == B_OK) {
			sidecar.EditRecord(token) = overflow;
			status = sidecar.Store(sidecarPath, st.st_mode);
		}
		if (status != B_OK)
			return status;
	}
	status = temp.Commit();
	if (status != B_OK) {
		// Left over, it would only cost room: it names no file.
		if (!overflow.empty())
			AttributeStore::ForgetRemoved(fTarget, token);
		return status;
	}
	AttributeStore::ForgetReplaced(fTarget, oldToken);
	return B_OK;
}

// The replacement beside the file, everything in it but the values that
// did not fit, which come back in overflow for the record of token.
status_t
AttributeTransaction::BuildReplacement(int fd, const struct stat& st, const SidecarEntries& before,
    const std::string& token, TemporaryFile* temp, SidecarEntries* overflow, bool* fallBack)
{
	*fallBack = false;
	status_t status = temp->Create(
	    PathParts::Folder(fTarget), PathParts::Leaf(fTarget), st.st_mode & kModeBits);
	if (status == B_PERMISSION_DENIED || status == B_NOT_ALLOWED) {
		// A folder we may not write, beside a file we may.
		*fallBack = true;
		return status;
	}
	if (status != B_OK)
		return status;
	int tfd = temp->Descriptor();
	status = MatchOwnerAndMode(tfd, st);
	if (status == B_OK)
		status = CopySystemXattrs(fd, tfd);
	if (status != B_OK) {
		*fallBack = true;
		return status;
	}
	status = CopyContents(fd, temp);
	if (status != B_OK)
		return status;

	// The link goes first, so its few bytes are sure of their room.
	bool linked
	    = StorageIO::Fsetxattr(tfd, AttributeIO::kSidecarLinkXattr, token.data(), token.size(), 0)
	    == 0;
	SidecarEntries after = Apply(before);
	std::vector<std::string> changed;
	for (const auto& change : fChanges)
		changed.push_back(change.first);
	status = PlaceAttributes(tfd, after, WriteOrder(after, changed), overflow);
	if (status != B_OK)
		return status;
	if (!overflow->empty() && !linked)
		return B_ATTRIBUTE_TOO_BIG;
	if (overflow->empty() && linked)
		StorageIO::Fremovexattr(tfd, AttributeIO::kSidecarLinkXattr);
	return B_OK;
}

// In place, a value that does not fit needs the file's link to a sidecar.
// When even the link finds no room, values about to be replaced make it;
// the undo puts them back.
status_t
AttributeTransaction::MakeRoomForLink(int fd, const SidecarEntries& before)
{
	std::string token;
	status_t status = AttributeStore::EnsureToken(fd, &token);
	for (const auto& [name, value] : fChanges) {
		if (!AttributeIO::IsRefusal(status))
			break;
		std::string xattr;
		AttributeIO::XattrName(name.c_str(), &xattr);
		if (before.count(name) == 0 || StorageIO::Fremovexattr(fd, xattr.c_str()) != 0)
			continue;
		status = AttributeStore::EnsureToken(fd, &token);
	}
	return status;
}

status_t
AttributeTransaction::WriteInPlace(int fd, const SidecarEntries& before)
{
	size_t done = 0;
	status_t status = MakeRoomForLink(fd, before);
	// Nothing but the link itself can fail here; undo every change then.
	if (status != B_OK)
		done = fChanges.size();
	for (; status == B_OK && done < fChanges.size(); done++) {
		const auto& [name, value] = fChanges[done];
		if (value.has_value()) {
			ssize_t written = AttributeStore::Write(fd, fTarget, name.c_str(), value->type, 0,
			    value->bytes.data(), value->bytes.size());
			status = written < 0 ? status_t(written) : B_OK;
		} else {
			status = AttributeStore::Remove(fd, fTarget, name.c_str());
			if (status == B_ENTRY_NOT_FOUND)
				status = B_OK;
		}
	}
	if (status == B_OK)
		return StorageIO::Fsync(fd) == 0 ? B_OK : BStatusFromErrno(errno);
	// Undo in reverse order, the failed change included.
	while (done-- > 0) {
		const std::string& name = fChanges[done].first;
		auto old = before.find(name);
		if (old == before.end())
			AttributeStore::Remove(fd, fTarget, name.c_str());
		else
			AttributeStore::Write(fd, fTarget, name.c_str(), old->second.type, 0,
			    old->second.bytes.data(), old->second.bytes.size());
	}
	return status;
}

status_t
AttributeTransaction::WriteSidecarOnly(int fd, const struct stat& st, const SidecarEntries& before)
{
	std::string sidecarPath = AttributeSidecar::PathFor(fTarget);
	AttributeSidecar sidecar;
	status_t status = sidecar.LoadForUpdate(sidecarPath);
	if (status != B_OK)
		return status;
	// The filesystem cannot tell records apart; the empty token is this file's.
	SidecarEntries after = Apply(before);
	if (after.empty())
		sidecar.RemoveRecord("");
	else
		sidecar.EditRecord("") = after;
	status = sidecar.Store(sidecarPath, st.st_mode);
	fMethod = status == B_OK ? Method::kSidecarOnly : Method::kNone;
	return status;
}
