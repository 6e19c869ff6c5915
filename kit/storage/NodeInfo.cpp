#include "NodeInfo.h"

#include <cstring>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Node.h"

namespace {

constexpr const char* kTypeAttribute = "BEOS:TYPE";

bool
FitsIcon(const BBitmap* icon, icon_size which)
{
	BRect bounds = icon->Bounds();
	return icon->InitCheck() == B_OK && icon->ColorSpace() == B_CMAP8
		&& bounds.IntegerWidth() + 1 == int32(which) && bounds.IntegerHeight() + 1 == int32(which);
}

} // namespace

BNodeInfo::BNodeInfo(BNode* node)
{
	SetTo(node);
}

status_t
BNodeInfo::SetTo(BNode* node)
{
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
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	size_t length = std::strlen(type);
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
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_DATA;
	std::memcpy(buffer, value, length);
	buffer[length] = '\0';
	return B_OK;
}

status_t
BNodeInfo::SetIcon(const BBitmap* icon, icon_size which)
{
	if (fStatus != B_OK)
		return fStatus;
	const char* name = IconAttribute(which);
	if (name == nullptr)
		return B_BAD_VALUE;
	if (icon == nullptr) {
		status_t status = fNode->RemoveAttr(name);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	if (!FitsIcon(icon, which))
		return B_BAD_VALUE;
	size_t side = size_t(which);
	std::vector<uint8> pixels(side * side);
	const uint8* bits = static_cast<const uint8*>(icon->Bits());
	for (size_t row = 0; row < side; row++)
		std::memcpy(&pixels[row * side], bits + row * size_t(icon->BytesPerRow()), side);
	ssize_t written = fNode->WriteAttr(name, IconType(which), 0, pixels.data(), pixels.size());
	return written < 0 ? status_t(written) : B_OK;
}

status_t
BNodeInfo::GetIcon(BBitmap* icon, icon_size which) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* name = IconAttribute(which);
	if (name == nullptr || icon == nullptr || !FitsIcon(icon, which))
		return B_BAD_VALUE;
	size_t side = size_t(which);
	attr_info info;
	status_t status = fNode->GetAttrInfo(name, &info);
	if (status != B_OK)
		return status;
	if (info.size != off_t(side * side))
		return B_BAD_DATA;
	std::vector<uint8> pixels(side * side);
	ssize_t read = fNode->ReadAttr(name, info.type, 0, pixels.data(), pixels.size());
	if (read < 0)
		return status_t(read);
	if (size_t(read) != pixels.size())
		return B_BAD_DATA;
	uint8* bits = static_cast<uint8*>(icon->Bits());
	for (size_t row = 0; row < side; row++)
		std::memcpy(bits + row * size_t(icon->BytesPerRow()), &pixels[row * side], side);
	return B_OK;
}
