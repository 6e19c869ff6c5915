// A node's file type and its two icons. The type is kept in "BEOS:TYPE"
// (stored as the xattr user.mime_type, as freedesktop tools expect, without
// a NUL); the icons as B_CMAP8 pixels, one byte each, rows without padding,
// in "BEOS:L:STD_ICON" (32 x 32, 'ICON') and "BEOS:M:STD_ICON" (16 x 16,
// 'MICN'). It does not own the node.
#pragma once

#include "GraphicsDefs.h"
#include "StorageDefs.h"

class BBitmap;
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

	// The bitmap must be B_CMAP8 and which x which pixels; null removes the
	// icon.
	status_t SetIcon(const BBitmap* icon, icon_size which = B_LARGE_ICON);
	// Into a B_CMAP8 bitmap of which x which pixels. B_ENTRY_NOT_FOUND
	// without the icon, B_BAD_DATA for a stored icon of the wrong size.
	status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

	static const char* IconAttribute(icon_size which);
	static type_code IconType(icon_size which);

private:
	BNode* fNode = nullptr;
	status_t fStatus = B_NO_INIT;
};
