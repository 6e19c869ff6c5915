/*
 * Names a place in the filesystem by folder and leaf name, without holding it open or needing it
 * to exist. The SetTo forms turn their input into fRef and leave the outcome in fStatus, which the
 * other methods consult before using fRef. Queries and changes rebuild the path from fRef each
 * time and act on what is there at that moment, a final link itself and not its target. Rename and
 * Remove also keep the file's sidecar record in step.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include <storage/AttributeStore.h>
#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/EntryPath.h>
#include <storage/Path.h>
#include <storage/StorageDefs.h>
#include <storage/StorageIO.h>

namespace {

// The path with a final symbolic link chain resolved, when it leads anywhere.
std::string
Traverse(const std::string& path)
{
	char resolved[PATH_MAX];
	// realpath fails when the target or the file is missing; the path then stays as given, so an
	// entry can still name something yet to be created.
	return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Root is a case of its own to avoid a double slash: "/" and "a" give "/a", "/home" and "a" give
// "/home/a". An absolute path replaces the folder.
std::string
Join(const std::string& folder, const char* path)
{
	if (path[0] == '/')
		return path;
	return folder == "/" ? "/" + std::string(path) : folder + "/" + path;
}

} // namespace

BEntry::BEntry(const char* path, bool traverse) { SetTo(path, traverse); }

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse)
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) { SetTo(ref, traverse); }

status_t
BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	std::string clean = BPath::Clean(path);
	if (clean.empty())
		return fStatus = B_ENTRY_NOT_FOUND;
	if (traverse)
		clean = Traverse(clean);
	// Measured after traversal, so it is the target's name that counts. The limit includes the
	// closing NUL, which is why a name of exactly B_FILE_NAME_LENGTH bytes is refused; GetName
	// relies on the same size. Without a slash, rfind gives npos and adding 1 wraps to 0, the
	// whole string.
	if (std::strlen(clean.c_str() + clean.rfind('/') + 1) >= B_FILE_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;
	return fStatus = get_ref_for_path(clean.c_str(), &fRef);
}

status_t
BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	Unset();
	if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr)
		return fStatus = B_BAD_VALUE;
	return SetTo(Join(dir->PathName(), path).c_str(), traverse);
}

status_t
BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	std::string path;
	status_t status = EntryPath::OfRef(ref, &path);
	if (status != B_OK)
		return fStatus = status;
	// Resolving links may change both folder and name, so the ref is derived anew from the path.
	// Otherwise it is taken over as it is, once OfRef has accepted it.
	if (traverse)
		return SetTo(path.c_str(), true);
	fRef = *ref;
	return fStatus = B_OK;
}

void
BEntry::Unset()
{
	fRef = entry_ref();
	fStatus = B_NO_INIT;
}

status_t
BEntry::FullPath(std::string* path) const
{
	if (fStatus != B_OK)
		return fStatus;
	return get_path_for_ref(fRef, path);
}

status_t
BEntry::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	std::string path;
	status_t status = FullPath(&path);
	if (status != B_OK)
		return status;
	// Lstat describes a link and not its target, so IsFile is false for a link to a file unless
	// the entry was set with traverse.
	return StorageIO::Lstat(path.c_str(), st) == 0 ? B_OK : BStatusFromErrno(errno);
}

bool
BEntry::Exists() const
{
	struct stat st;
	// Any failure reads as missing, an unset entry or a folder that may not be searched included.
	return GetStat(&st) == B_OK;
}

bool
BEntry::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool
BEntry::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool
BEntry::IsSymLink() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

status_t
BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	*ref = fRef;
	return B_OK;
}

status_t
BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(&fRef);
}

status_t
BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// The buffer must hold B_FILE_NAME_LENGTH bytes whatever the name's length, as strncpy pads
	// the rest with zeros.
	std::strncpy(buffer, fRef.name.c_str(), B_FILE_NAME_LENGTH - 1);
	buffer[B_FILE_NAME_LENGTH - 1] = '\0';
	return B_OK;
}

status_t
BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fRef.directoryPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(fRef.directoryPath.c_str());
}

status_t
BEntry::GetParent(BDirectory* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return parent->SetTo(fRef.directoryPath.c_str());
}

status_t
BEntry::Rename(const char* path, bool clobber)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string from;
	status_t status = FullPath(&from);
	if (status != B_OK)
		return status;
	// A relative path starts from the entry's own folder, not the working directory: "b" on
	// /home/a gives /home/b.
	std::string to = BPath::Clean(Join(fRef.directoryPath, path));
	int result = clobber ? StorageIO::Rename(from.c_str(), to.c_str())
	                     : StorageIO::RenameNoReplace(from.c_str(), to.c_str());
	// On failure the entry keeps its old name and the sidecar is untouched.
	if (result != 0)
		return BStatusFromErrno(errno);
	// Attributes kept beside the file move with it.
	AttributeStore::FollowRename(from, to);
	return SetTo(to.c_str());
}

status_t
BEntry::MoveTo(const BDirectory* dir, const char* path, bool clobber)
{
	if (dir == nullptr || dir->InitCheck() != B_OK)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	const char* name = path != nullptr ? path : fRef.name.c_str();
	// A null path keeps the leaf name. Once joined to an absolute folder path, the result passes
	// through the Join in Rename unchanged.
	return Rename(Join(dir->PathName(), name).c_str(), clobber);
}

status_t
BEntry::Remove()
{
	std::string path;
	struct stat st;
	status_t status = FullPath(&path);
	if (status == B_OK && StorageIO::Lstat(path.c_str(), &st) != 0)
		status = BStatusFromErrno(errno);
	if (status != B_OK)
		return status;
	// Rmdir takes only an empty folder, so nothing is removed recursively.
	if (S_ISDIR(st.st_mode))
		return StorageIO::Rmdir(path.c_str()) == 0 ? B_OK : BStatusFromErrno(errno);
	// The sidecar record goes with the last link of the file.
	std::string token;
	// The token is read before the unlink, while the path still leads to the file. With other hard
	// links left, st_nlink is above 1 and the record must stay for them.
	bool lastLink = S_ISREG(st.st_mode) && st.st_nlink == 1
	    && AttributeStore::ReadTokenAt(path, &token) == B_OK;
	if (StorageIO::Unlink(path.c_str()) != 0)
		return BStatusFromErrno(errno);
	// Only after the unlink has succeeded, or a file that could not be removed would lose its
	// attributes.
	if (lastLink)
		AttributeStore::ForgetRemoved(path, token);
	return B_OK;
}

bool
BEntry::operator==(const BEntry& other) const
{
	// Entries that are not set are equal when they failed the same way; a set entry never equals
	// an unset one. Set entries compare by ref, not by the file behind them.
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return fRef == other.fRef;
}
