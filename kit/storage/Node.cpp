/*
 * Holds one descriptor open on a file or folder and hands attribute calls, with that descriptor
 * and the path, to AttributeStore. Every SetTo ends in Open or Fail, and both close the previous
 * node first, so a failed SetTo never leaves the old one open. The other calls return fStatus
 * until an open succeeds.
 */
#include <cstring>

#include <storage/AttributeStore.h>
#include <storage/EntryPath.h>
#include <storage/Node.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>

BNode::BNode(const char* path) { SetTo(path); }

BNode::BNode(const entry_ref* ref) { SetTo(ref); }

BNode::BNode(const BEntry* entry) { SetTo(entry); }

// Inside a destructor the virtual call reaches only BNode::Unset, so a subclass must release its
// own state in its own destructor.
BNode::~BNode() { Unset(); }

status_t
BNode::Open(const char* path, int flags, mode_t mode)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	std::string clean = BPath::Clean(path);
	if (clean.empty())
		return fStatus = B_ENTRY_NOT_FOUND;
	int fd = StorageIO::Open(clean.c_str(), flags, mode);
	if (fd < 0)
		return fStatus = BStatusFromErrno(errno);
	fFd = fd;
	fPath = clean;
	return fStatus = B_OK;
}

status_t
BNode::SetTo(const char* path)
{
	return Open(path, O_RDONLY);
}

status_t
BNode::SetTo(const entry_ref* ref)
{
	std::string path;
	status_t status = EntryPath::OfRef(ref, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

status_t
BNode::SetTo(const BEntry* entry)
{
	std::string path;
	status_t status = EntryPath::OfEntry(entry, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

void
BNode::Unset()
{
	if (fFd >= 0)
		StorageIO::Close(fFd);
	// Marks the descriptor as closed, so a second Unset, such as the destructor's, does not close
	// it again.
	fFd = -1;
	fStatus = B_NO_INIT;
	fPath.clear();
	fAttrNames.clear();
	fNextAttr = 0;
	fAttrsListed = false;
}

status_t
BNode::Fail(status_t status)
{
	Unset();
	// Set after Unset, which would otherwise overwrite it with B_NO_INIT.
	return fStatus = status;
}

status_t
BNode::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return StorageIO::Fstat(fFd, st) == 0 ? B_OK : BStatusFromErrno(errno);
}

status_t
BNode::Sync()
{
	if (fStatus != B_OK)
		return fStatus;
	return StorageIO::Fsync(fFd) == 0 ? B_OK : BStatusFromErrno(errno);
}

ssize_t
BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer, size_t length) const
{
	if (fStatus != B_OK)
		return fStatus;
	return AttributeStore::Read(fFd, fPath, name, offset, buffer, length);
}

ssize_t
BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	return AttributeStore::Write(fFd, fPath, name, type, offset, buffer, length);
}

status_t
BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	return AttributeStore::Remove(fFd, fPath, name);
}

status_t
BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	return AttributeStore::GetInfo(fFd, fPath, name, info);
}

status_t
BNode::GetNextAttrName(char* buffer)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// The names are a snapshot: removing an attribute during the walk skips none of the rest, and
	// one added later shows up only after RewindAttrs or a new SetTo. A failed listing leaves the
	// flag false, so the next call tries again.
	if (!fAttrsListed) {
		status_t status = AttributeStore::ListNames(fFd, fPath, &fAttrNames);
		if (status != B_OK)
			return status;
		fAttrsListed = true;
		fNextAttr = 0;
	}
	if (fNextAttr >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& name = fAttrNames[fNextAttr++];
	std::strncpy(buffer, name.c_str(), B_ATTR_NAME_LENGTH - 1);
	// strncpy adds no terminator when the name fills all B_ATTR_NAME_LENGTH - 1 bytes. It
	// zero-fills after shorter names, so the buffer needs its full size even for them.
	buffer[B_ATTR_NAME_LENGTH - 1] = '\0';
	return B_OK;
}

status_t
BNode::RewindAttrs()
{
	if (fStatus != B_OK)
		return fStatus;
	fAttrNames.clear();
	fNextAttr = 0;
	fAttrsListed = false;
	return B_OK;
}
