// The attributes a contact record becomes on a Person file, and back: the
// fourteen fields as text with a NUL (B_STRING_TYPE), the UID in
// "VCARD:uid" and the kept vCard properties in "VCARD:properties",
// continued in "VCARD:properties:2", ":3", ... when they pass the 64 KiB
// an attribute can hold (both B_RAW_TYPE, bytes without a NUL). It reads
// and lists; the writes are the caller's (through an AttributeTransaction
// or a node), so that each save stays whole.
#pragma once

#include <string>

#include <storage/AttributeSidecar.h>

#include "vcard/ContactRecord.h"

class ContactFile {
public:
	static constexpr const char* kUidAttribute = "VCARD:uid";
	static constexpr const char* kKeptAttribute = "VCARD:properties";
	static constexpr const char* kLargeIconAttribute = "BEOS:L:STD_ICON";
	static constexpr const char* kMiniIconAttribute = "BEOS:M:STD_ICON";
	static constexpr size_t kPartBytes = 65536;

	// The name of the kept part (1 for the first).
	static std::string KeptPartName(int32 part);

	// Name to type and bytes; only the kept parts the record needs.
	static SidecarEntries Attributes(const ContactRecord& record);
	// Missing attributes give empty texts; a field reads to its first NUL.
	static ContactRecord FromAttributes(const SidecarEntries& attributes);

	// Every attribute of the file at path (a link is followed), wherever
	// it is kept.
	static status_t ReadAll(const std::string& path, SidecarEntries* attributes);
	// Only the UID, by path; empty when the file has none.
	static std::string ReadUid(const std::string& path);
};
