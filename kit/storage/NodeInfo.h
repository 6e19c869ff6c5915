// A node's file type and its two icons. The type is kept in "BEOS:TYPE"
// (stored as the xattr user.mime_type, as freedesktop tools expect, without
// a NUL); the icons as B_CMAP8 pixels, one byte each, rows without padding,
// in "BEOS:L:STD_ICON" (32 x 32, 'ICON') and "BEOS:M:STD_ICON" (16 x 16,
// 'MICN'). It does not own the node.
#pragma once

#include <storage/StorageDefs.h>
#include <support/GraphicsDefs.h>

class BNode;

class BNodeInfo {
public:
	BNodeInfo() = default;
	explicit BNodeInfo(BNode* node);

	status_t SetTo(BNode* node);
	status_t InitCheck() const { return fStatus; }

	// Null removes the type.
	status_t SetType(const char* type);
	// buffer holds B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND without a type.
	status_t GetType(char* buffer) const;

	// The pixels are which x which B_CMAP8 bytes, rows without padding, so
	// length must be which * which; null removes the icon.
	status_t SetIcon(const uint8* pixels, size_t length, icon_size which = B_LARGE_ICON);
	// Into which x which bytes. B_ENTRY_NOT_FOUND without the icon,
	// B_BAD_DATA for a stored icon of the wrong size.
	status_t GetIcon(uint8* pixels, size_t length, icon_size which = B_LARGE_ICON) const;

	static const char* IconAttribute(icon_size which);
	static type_code IconType(icon_size which);

private:
	BNode* fNode = nullptr;
	status_t fStatus = B_NO_INIT;
};
