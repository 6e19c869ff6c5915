/*
 * Stores typed attributes of an open file as extended attributes in the "user." namespace, with
 * the types kept apart in a table that is itself an extended attribute. Names pass through
 * XattrName on the way in and AttributeName on the way out, so the bookkeeping entries can be
 * neither addressed nor listed by callers. Extended attributes are replaced whole, so Write first
 * composes the complete new value, then stores value and type table in an order that depends on
 * the type. Functions returning ssize_t give a byte count, or a status code on failure.
 */
#include <algorithm>
#include <cstring>

#include <storage/AttributeIO.h>
#include <storage/AttributeTypeTable.h>
#include <storage/StorageIO.h>

namespace {

constexpr const char* kUserPrefix = "user.";
// Must stay the length of kUserPrefix, because names are both bounded and cut by it.
constexpr size_t kUserPrefixLength = 5;
constexpr const char* kTypeAttribute = "BEOS:TYPE";
// Fewer free blocks than this and ENOSPC means the volume is full, not the
// file's attribute space.
constexpr fsblkcnt_t kFullVolumeBlocks = 16;
// Attributes may change between asking for the size and reading.
constexpr int kReadAttempts = 4;

// An open descriptor outlives the file's last name, so the link count tells: it is 0 once every
// hard link is gone, while a file with another name left still passes.
status_t
CheckStillLinked(int fd)
{
	struct stat st;
	if (StorageIO::Fstat(fd, &st) != 0)
		return BStatusFromErrno(errno);
	// Writing to a file that has been deleted would report success and keep nothing.
	return st.st_nlink == 0 ? B_ENTRY_NOT_FOUND : B_OK;
}

// Called after ENOSPC, which alone does not say which space ran out. With 15 available blocks the
// volume counts as full, with 16 the value is reported as too big. If the volume can't be queried,
// it is taken to be full.
status_t
NoSpaceStatus(int fd)
{
	struct statvfs st;
	if (StorageIO::Fstatvfs(fd, &st) != 0)
		return B_DEVICE_FULL;
	// Not f_bfree: ext4 keeps blocks back that even root cannot use.
	return st.f_bavail < kFullVolumeBlocks ? B_DEVICE_FULL : B_ATTRIBUTE_TOO_BIG;
}

// The value as it will be stored: a write always ends the value at
// offset + length; bytes before offset are kept, a gap is zero-filled.
status_t
ComposeValue(int fd, const std::string& xattr, off_t offset, const void* buffer, size_t length,
    std::string* value)
{
	value->clear();
	if (offset > 0) {
		status_t status = AttributeIO::ReadValue(fd, xattr, value);
		// A missing attribute is no error here: value stays empty and the resize below fills it
		// with zeros up to offset.
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return status;
		if (size_t(offset) > AttributeIO::kMaxValueSize)
			return B_ATTRIBUTE_TOO_BIG;
		// Cuts as well as pads. With "abcdef" stored, writing "XY" at offset 2 keeps "ab" and
		// gives "abXY"; with only "a" stored it gives "a", one zero byte, then "XY".
		value->resize(size_t(offset), '\0');
	}
	// The size is at most kMaxValueSize by now, so the subtraction can't wrap, whereas adding
	// length to it could.
	if (length > AttributeIO::kMaxValueSize - value->size())
		return B_ATTRIBUTE_TOO_BIG;
	value->append(static_cast<const char*>(buffer), length);
	return B_OK;
}

status_t
CheckTransfer(const char* name, off_t offset, const void* buffer, size_t length, std::string* xattr)
{
	// A null buffer is accepted only with length 0, which lets Write store an empty or shortened
	// value.
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	return AttributeIO::XattrName(name, xattr);
}

bool
IsBookkeeping(const std::string& xattrName)
{
	return xattrName == AttributeIO::kTypeTableXattr || xattrName == AttributeIO::kSidecarLinkXattr
	    || xattrName == AttributeIO::kTemporaryStampXattr;
}

} // namespace

namespace AttributeIO {

status_t
XattrName(const char* name, std::string* xattrName)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	size_t length = std::strlen(name);
	// Leaves room for the prefix, so the prefixed name stays shorter than B_ATTR_NAME_LENGTH.
	if (length >= B_ATTR_NAME_LENGTH - kUserPrefixLength)
		return B_NAME_TOO_LONG;
	if (std::strcmp(name, kTypeAttribute) == 0)
		*xattrName = kMimeTypeXattr;
	else
		*xattrName = std::string(kUserPrefix) + name;
	// The table, the sidecar link and the stamp are bookkeeping; an
	// attribute of such a name would corrupt them.
	return IsBookkeeping(*xattrName) ? B_NOT_ALLOWED : B_OK;
}

// The reverse of XattrName. False means the entry is not an attribute to show: bookkeeping,
// another namespace, or the bare prefix with no name after it.
bool
AttributeName(const std::string& xattrName, std::string* name)
{
	if (IsBookkeeping(xattrName) || xattrName.compare(0, kUserPrefixLength, kUserPrefix) != 0)
		return false;
	if (xattrName == kMimeTypeXattr)
		*name = kTypeAttribute;
	else
		*name = xattrName.substr(kUserPrefixLength);
	return !name->empty();
}

// ENOSPC needs the descriptor to be judged, so WriteValue handles it before coming here.
status_t
StatusForError(int error)
{
	switch (error) {
	case ENODATA:
		return B_ENTRY_NOT_FOUND;
	case ENOTSUP:
		return B_NOT_SUPPORTED;
	case E2BIG:
	case ERANGE:
		return B_ATTRIBUTE_TOO_BIG;
	default:
		return BStatusFromErrno(error);
	}
}

status_t
ValueSize(int fd, const std::string& xattrName, off_t* size)
{
	ssize_t result = StorageIO::Fgetxattr(fd, xattrName.c_str(), nullptr, 0);
	if (result < 0)
		return StatusForError(errno);
	*size = off_t(result);
	return B_OK;
}

// Tries a stack buffer first and falls back to asking for the size only on ERANGE. After
// kReadAttempts rounds in which the value kept outgrowing the size just asked for, it gives up
// with B_BUSY.
status_t
ReadValue(int fd, const std::string& xattrName, std::string* value)
{
	// Most values fit here, which saves asking for the size first.
	char buffer[4096];
	ssize_t got = StorageIO::Fgetxattr(fd, xattrName.c_str(), buffer, sizeof(buffer));
	if (got >= 0) {
		value->assign(buffer, size_t(got));
		return B_OK;
	}
	if (errno != ERANGE)
		return StatusForError(errno);
	for (int attempt = 0; attempt < kReadAttempts; attempt++) {
		off_t size = 0;
		status_t status = ValueSize(fd, xattrName, &size);
		if (status != B_OK)
			return status;
		value->resize(size_t(size));
		ssize_t read = StorageIO::Fgetxattr(fd, xattrName.c_str(), value->data(), value->size());
		if (read >= 0) {
			// The value may have shrunk since its size was asked for, so the unused tail is cut
			// off.
			value->resize(size_t(read));
			return B_OK;
		}
		// ERANGE: the value grew since its size was asked for.
		if (errno != ERANGE)
			return StatusForError(errno);
	}
	return B_BUSY;
}

status_t
WriteValue(int fd, const std::string& xattrName, const void* data, size_t size)
{
	if (size > kMaxValueSize)
		return B_ATTRIBUTE_TOO_BIG;
	if (StorageIO::Fsetxattr(fd, xattrName.c_str(), data, size, 0) == 0)
		return B_OK;
	return errno == ENOSPC ? NoSpaceStatus(fd) : StatusForError(errno);
}

status_t
ReadTypes(int fd, AttributeTypeTable* table)
{
	std::string bytes;
	status_t status = ReadValue(fd, kTypeTableXattr, &bytes);
	// A file without a table is normal and reads as an empty one.
	if (status == B_ENTRY_NOT_FOUND) {
		*table = AttributeTypeTable();
		return B_OK;
	}
	if (status != B_OK)
		return status;
	table->Unflatten(bytes.data(), bytes.size());
	return B_OK;
}

status_t
WriteTypes(int fd, const AttributeTypeTable& table)
{
	if (!table.IsEmpty()) {
		std::string bytes = table.Flatten();
		return WriteValue(fd, kTypeTableXattr, bytes.data(), bytes.size());
	}
	// An empty table is removed rather than stored, and one already absent counts as success.
	if (StorageIO::Fremovexattr(fd, kTypeTableXattr) == 0 || errno == ENODATA)
		return B_OK;
	return StatusForError(errno);
}

status_t
ListNames(int fd, std::vector<std::string>* names)
{
	names->clear();
	std::string list;
	for (int attempt = 0;; attempt++) {
		ssize_t size = StorageIO::Flistxattr(fd, nullptr, 0);
		if (size < 0)
			return StatusForError(errno);
		list.resize(size_t(size));
		ssize_t read = StorageIO::Flistxattr(fd, list.data(), list.size());
		if (read >= 0) {
			list.resize(size_t(read));
			break;
		}
		if (errno != ERANGE || attempt + 1 == kReadAttempts)
			return StatusForError(errno);
	}
	// The list is a run of names each ended by a zero byte. For "user.a" and "user.b" the ends are
	// found at 6 and 13, and at reaches 14, the size, which stops the loop.
	for (size_t at = 0; at < list.size();) {
		size_t end = list.find('\0', at);
		if (end == std::string::npos)
			end = list.size();
		std::string name;
		if (AttributeName(list.substr(at, end - at), &name))
			names->push_back(name);
		at = end + 1;
	}
	return B_OK;
}

status_t
GetInfo(int fd, const char* name, attr_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::string xattr;
	status_t status = XattrName(name, &xattr);
	if (status == B_OK)
		status = ValueSize(fd, xattr, &info->size);
	if (status != B_OK)
		return status;
	AttributeTypeTable table;
	// An unreadable table doesn't fail the call: the size is known, and the type is looked up in
	// an empty table instead.
	if (ReadTypes(fd, &table) != B_OK)
		table = AttributeTypeTable();
	info->type = table.TypeOf(name);
	return B_OK;
}

ssize_t
Read(int fd, const char* name, off_t offset, void* buffer, size_t length)
{
	std::string xattr;
	std::string value;
	status_t status = CheckTransfer(name, offset, buffer, length, &xattr);
	if (status == B_OK)
		status = ReadValue(fd, xattr, &value);
	if (status != B_OK)
		return status;
	if (size_t(offset) >= value.size())
		return 0;
	// A read across the end is shortened: 5 bytes asked at offset 8 of a 10-byte value give 2.
	size_t count = std::min(length, value.size() - size_t(offset));
	std::memcpy(buffer, value.data() + offset, count);
	return ssize_t(count);
}

ssize_t
Write(int fd, const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
	std::string xattr;
	std::string value;
	status_t status = CheckTransfer(name, offset, buffer, length, &xattr);
	if (status == B_OK)
		status = CheckStillLinked(fd);
	if (status == B_OK)
		status = ComposeValue(fd, xattr, offset, buffer, length, &value);
	AttributeTypeTable before;
	if (status == B_OK)
		status = ReadTypes(fd, &before);
	if (status != B_OK)
		return status;
	AttributeTypeTable after = before;
	bool changed = after.SetType(name, type);
	// Only a type that differs from the one the name implies needs an entry in the table.
	bool recorded = type != AttributeTypeTable::ImpliedType(name);
	// A new type goes in first, so the value never reads with a stale one;
	// a dropped entry goes after the value.
	if (changed && recorded && (status = WriteTypes(fd, after)) != B_OK)
		return status;
	status = WriteValue(fd, xattr, value.data(), value.size());
	if (status != B_OK) {
		// The old value is still in place, so its old type is put back. The caller gets the error
		// of the value write, whatever becomes of this one.
		if (changed && recorded)
			WriteTypes(fd, before);
		return status;
	}
	if (changed && !recorded && (status = WriteTypes(fd, after)) != B_OK)
		return status;
	return ssize_t(length);
}

status_t
Remove(int fd, const char* name)
{
	std::string xattr;
	status_t status = XattrName(name, &xattr);
	if (status != B_OK)
		return status;
	if (StorageIO::Fremovexattr(fd, xattr.c_str()) != 0)
		return StatusForError(errno);
	AttributeTypeTable table;
	// The value is already gone, so an unreadable table or one without this name still means
	// success.
	if (ReadTypes(fd, &table) != B_OK || !table.Remove(name))
		return B_OK;
	return WriteTypes(fd, table);
}

} // namespace AttributeIO
