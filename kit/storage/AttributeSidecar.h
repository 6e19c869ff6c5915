// The companion store of a file's attributes that its filesystem refused,
// for lack of room (ext4 keeps all of a file's extended attributes in one
// block) or of support. It is a hidden file beside the file,
// ".NAME.zem-attrs", holding records; each record belongs to the file whose
// link attribute (user.zem.sidecar) holds the record's token, so a sidecar
// left by a deleted or replaced file never lends its values to a newcomer,
// and a save can prepare the new file's record before the rename that makes
// it current. A file on a filesystem without attributes uses the record
// with the empty token.
//
// Bytes, all numbers big-endian:
//   "ZEMATTRS", version (1 byte, 1), record count (4)
//   per record: token length (1), token, entry count (4),
//     per entry: name length (2), name, type code (4), value length (4), value
//   CRC-32 (IEEE) of everything before it (4)
//
// This type codes the file and reads and replaces it whole; which
// attributes go there is AttributeStore's job.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

struct SidecarValue {
	type_code type = 0;
	std::string bytes;

	bool operator==(const SidecarValue&) const = default;
};

typedef std::map<std::string, SidecarValue> SidecarEntries;

class AttributeSidecar {
public:
	static constexpr uint8 kVersion = 1;
	// A larger file is refused unread, which bounds what a damaged one costs.
	static constexpr size_t kMaxFileSize = 16 << 20;

	// ".NAME.zem-attrs" beside the file; for a name too long for that, a
	// shortened name with a hash of the whole one.
	static std::string PathFor(const std::string& filePath);
	static bool IsSidecarName(const std::string& entryName);

	// B_ENTRY_NOT_FOUND when there is no sidecar (the store is then empty),
	// B_BAD_DATA for a damaged one, B_UNSUPPORTED_VERSION for a newer one.
	status_t Load(const std::string& path);
	// Loads the sidecar to change it: a missing one is empty, a damaged or
	// newer one is moved aside (MoveAside) and empty. Any other failure is
	// returned, since writing over a sidecar not read would drop the
	// records of other files.
	status_t LoadForUpdate(const std::string& path);
	// Replaces the file whole (temporary file and rename) with the mode of
	// the file it serves; an empty store removes it.
	status_t Store(const std::string& path, mode_t mode) const;
	// Renames a sidecar that cannot be read out of the way, so that a new
	// one can be written without destroying its bytes.
	static status_t MoveAside(const std::string& path);

	status_t Unflatten(const void* data, size_t size);
	std::string Flatten() const;

	bool HasRecord(const std::string& token) const;
	// Null when the record is missing.
	const SidecarEntries* Record(const std::string& token) const;
	SidecarEntries& EditRecord(const std::string& token);
	void RemoveRecord(const std::string& token);
	bool IsEmpty() const { return fRecords.empty(); }
	const std::map<std::string, SidecarEntries>& Records() const { return fRecords; }

private:
	std::map<std::string, SidecarEntries> fRecords;
};
