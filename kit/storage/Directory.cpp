/*
 * Opens a folder as a node and lists it through a directory stream of its own. The SetTo forms
 * work out a path and end in the one taking a path, which drops the old state before opening.
 * NextName opens the stream on first use and feeds GetNextEntry, GetNextRef and CountEntries, so
 * these share one position until Rewind or Unset closes the stream. Paths given to the creating
 * and finding calls go through Resolve.
 */
#include <cstring>

#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/EntryPath.h>
#include <storage/EntryRef.h>
#include <storage/File.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>

namespace {

// The process umask narrows this when the folder is made: with 022 it becomes 0755.
constexpr mode_t kNewFolderMode = 0777;

// Anything that is neither folder nor link counts as a file, sockets and devices included.
int32
FlavourOf(mode_t mode)
{
	if (S_ISDIR(mode))
		return B_DIRECTORY_NODE;
	if (S_ISLNK(mode))
		return B_SYMLINK_NODE;
	return B_FILE_NODE;
}

} // namespace

BDirectory::BDirectory(const char* path) { SetTo(path); }

BDirectory::BDirectory(const entry_ref* ref) { SetTo(ref); }

BDirectory::BDirectory(const BEntry* entry) { SetTo(entry); }

BDirectory::BDirectory(const BDirectory* dir, const char* path) { SetTo(dir, path); }

BDirectory::~BDirectory() { Unset(); }

status_t
BDirectory::SetTo(const char* path)
{
	Unset();
	// O_DIRECTORY makes the open fail on anything but a folder, so no separate check of the type
	// is needed.
	return Open(path, O_RDONLY | O_DIRECTORY);
}

status_t
BDirectory::SetTo(const entry_ref* ref)
{
	std::string path;
	status_t status = EntryPath::OfRef(ref, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

status_t
BDirectory::SetTo(const BEntry* entry)
{
	std::string path;
	status_t status = EntryPath::OfEntry(entry, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

status_t
BDirectory::SetTo(const BDirectory* dir, const char* path)
{
	if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr)
		return Fail(B_BAD_VALUE);
	// Worked out in full before SetTo drops the old state, so dir may be this very object.
	std::string full = dir->Resolve(path);
	return SetTo(full.c_str());
}

void
BDirectory::Unset()
{
	// Runs from the destructor and at the start of each new SetTo, so fDir must be null afterwards
	// or the stream would be closed twice.
	if (fDir != nullptr)
		StorageIO::CloseDir(fDir);
	fDir = nullptr;
	BNode::Unset();
}

// An absolute path ignores this folder. path must not be null; the callers check that.
std::string
BDirectory::Resolve(const char* path) const
{
	if (path[0] == '/')
		return BPath::Clean(path);
	return BPath::Clean(PathName() + "/" + path);
}

status_t
BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	return entry->SetTo(PathName().c_str());
}

status_t
BDirectory::NextName(std::string* name)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// After the last entry the stream stays open at its end, so a new listing needs Rewind.
	if (fDir == nullptr) {
		fDir = StorageIO::OpenDir(PathName().c_str());
		if (fDir == nullptr)
			return BStatusFromErrno(errno);
	}
	for (;;) {
		struct dirent* entry = StorageIO::ReadDir(fDir);
		// Null means either the end or a failed read; errno tells which.
		if (entry == nullptr)
			return errno == 0 ? B_ENTRY_NOT_FOUND : BStatusFromErrno(errno);
		if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
			continue;
		*name = entry->d_name;
		return B_OK;
	}
}

status_t
BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	std::string name;
	status_t status = NextName(&name);
	if (status != B_OK)
		return status;
	return entry->SetTo(Resolve(name.c_str()).c_str(), traverse);
}

status_t
BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string name;
	status_t status = NextName(&name);
	if (status != B_OK)
		return status;
	return get_ref_for_path(Resolve(name.c_str()).c_str(), ref);
}

status_t
BDirectory::Rewind()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (fDir != nullptr)
		StorageIO::CloseDir(fDir);
	// The next NextName opens a fresh stream, which starts at the first entry.
	fDir = nullptr;
	return B_OK;
}

int32
BDirectory::CountEntries()
{
	if (Rewind() != B_OK)
		return 0;
	int32 count = 0;
	std::string name;
	while (NextName(&name) == B_OK)
		count++;
	Rewind();
	return count;
}

status_t
BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	// An existing file is either refused or emptied, so exactly one of the two last flags is set.
	uint32 mode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? B_FAIL_IF_EXISTS : B_ERASE_FILE);
	std::string full = Resolve(path);
	if (file != nullptr)
		return file->SetTo(full.c_str(), mode);
	// With no BFile to fill, a local one creates the file and closes it again on return.
	BFile created(full.c_str(), mode);
	return created.InitCheck();
}

status_t
BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	std::string full = Resolve(path);
	if (StorageIO::Mkdir(full.c_str(), kNewFolderMode) != 0)
		return BStatusFromErrno(errno);
	// A failure here comes from opening the new folder, which stays on disk.
	return dir != nullptr ? dir->SetTo(full.c_str()) : B_OK;
}

status_t
BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (path == nullptr || entry == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	// SetTo accepts a name with nothing behind it, hence the separate Exists. With traverse, a
	// link that leads nowhere is left unresolved and still counts as found, since Exists looks at
	// the link itself.
	status_t status = entry->SetTo(Resolve(path).c_str(), traverse);
	if (status == B_OK && !entry->Exists())
		status = B_ENTRY_NOT_FOUND;
	if (status != B_OK)
		entry->Unset();
	return status;
}

bool
BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (path == nullptr || InitCheck() != B_OK)
		return false;
	std::string full = Resolve(path);
	const std::string& folder = PathName();
	// The slash after the prefix keeps out siblings: for the folder /a/b, the path /a/bc matches
	// the first four characters but has c at index 4, while /a/b/c has the slash there. The root
	// is let through first, as its own slash is already part of the prefix.
	bool below = folder == "/" || full == folder
	    || (full.compare(0, folder.size(), folder) == 0 && full[folder.size()] == '/');
	struct stat st;
	if (!below || StorageIO::Lstat(full.c_str(), &st) != 0)
		return false;
	return (FlavourOf(st.st_mode) & nodeFlags) != 0;
}

bool
BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
	BPath path;
	if (entry == nullptr || entry->GetPath(&path) != B_OK)
		return false;
	return Contains(path.Path(), nodeFlags);
}
