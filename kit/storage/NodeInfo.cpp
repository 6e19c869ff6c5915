/*
 * Reads and writes a node's type and icons as attributes through a borrowed node pointer. SetTo
 * decides whether the object is usable and records that in the status, which the type and icon
 * methods return before they touch the node. Setters take null data as a request to remove the
 * attribute; getters check the stored length before they report success.
 */
#include <cstring>
#include <string>
#include <vector>

#include <storage/Node.h>
#include <storage/NodeInfo.h>

namespace {

constexpr const char* kTypeAttribute = "BEOS:TYPE";

// The icon_size value doubles as the edge length: 16 needs 16 * 16 = 256 bytes, 32 needs 1024.
bool
FitsIcon(size_t length, icon_size which)
{
	return length == size_t(which) * size_t(which);
}

} // namespace

BNodeInfo::BNodeInfo(BNode* node) { SetTo(node); }

status_t
BNodeInfo::SetTo(BNode* node)
{
	// Cleared first, so a failed SetTo keeps no pointer to the previous node.
	fNode = nullptr;
	if (node == nullptr)
		return fStatus = B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return fStatus = node->InitCheck();
	fNode = node;
	return fStatus = B_OK;
}

const char*
BNodeInfo::IconAttribute(icon_size which)
{
	switch (which) {
	case B_LARGE_ICON:
		return "BEOS:L:STD_ICON";
	case B_MINI_ICON:
		return "BEOS:M:STD_ICON";
	}
	// Reached by a value cast to icon_size that is neither size; SetIcon and GetIcon turn the null
	// into B_BAD_VALUE.
	return nullptr;
}

type_code
BNodeInfo::IconType(icon_size which)
{
	return which == B_MINI_ICON ? B_MINI_ICON_TYPE : B_LARGE_ICON_TYPE;
}

status_t
BNodeInfo::SetType(const char* type)
{
	if (fStatus != B_OK)
		return fStatus;
	if (type == nullptr) {
		status_t status = fNode->RemoveAttr(kTypeAttribute);
		// Removing a type that is not there counts as success, so removal can be repeated.
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	size_t length = std::strlen(type);
	// strlen leaves out the NUL, so the longest type taken is 255 bytes, which with its NUL just
	// fills GetType's 256-byte buffer.
	if (length == 0 || length >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	ssize_t written = fNode->WriteAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, type, length);
	return written < 0 ? status_t(written) : B_OK;
}

status_t
BNodeInfo::GetType(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	char value[B_MIME_TYPE_LENGTH];
	ssize_t read = fNode->ReadAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, value, sizeof(value));
	if (read < 0)
		return status_t(read);
	// Written by us without a NUL, by other programs perhaps with one.
	size_t length = strnlen(value, size_t(read));
	if (length == 0)
		return B_ENTRY_NOT_FOUND;
	// All 256 bytes came without a NUL, which leaves no room for the terminator; buffer stays
	// untouched.
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_DATA;
	std::memcpy(buffer, value, length);
	buffer[length] = '\0';
	return B_OK;
}

status_t
BNodeInfo::SetIcon(const uint8* pixels, size_t length, icon_size which)
{
	if (fStatus != B_OK)
		return fStatus;
	const char* name = IconAttribute(which);
	if (name == nullptr)
		return B_BAD_VALUE;
	if (pixels == nullptr) {
		status_t status = fNode->RemoveAttr(name);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	if (!FitsIcon(length, which))
		return B_BAD_VALUE;
	ssize_t written = fNode->WriteAttr(name, IconType(which), 0, pixels, length);
	return written < 0 ? status_t(written) : B_OK;
}

status_t
BNodeInfo::GetIcon(uint8* pixels, size_t length, icon_size which) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* name = IconAttribute(which);
	if (name == nullptr || pixels == nullptr || !FitsIcon(length, which))
		return B_BAD_VALUE;
	attr_info info;
	status_t status = fNode->GetAttrInfo(name, &info);
	if (status != B_OK)
		return status;
	if (info.size != off_t(length))
		return B_BAD_DATA;
	ssize_t read = fNode->ReadAttr(name, info.type, 0, pixels, length);
	if (read < 0)
		return status_t(read);
	// The attribute may have shrunk since GetAttrInfo; pixels may then be partly overwritten
	// although the call fails.
	return size_t(read) == length ? B_OK : B_BAD_DATA;
}
