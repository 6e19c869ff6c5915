// The bytes of a recovery file (docs/recovery.md): a first line naming the
// format, then one entry per value, each a line "KEY LENGTH" followed by
// exactly LENGTH bytes and a line end, and a last line "end". Lengths make
// any byte in a value harmless. Decoding treats the bytes as outside input:
// it checks every entry and says what is wrong instead of guessing.
#pragma once

#include <string>
#include <string_view>

#include "recovery/RecoveryRecord.h"

class RecoveryFormat {
public:
	static constexpr const char* kFirstLine = "People.zem recovery 1";
	// Far beyond any person; a larger file is not one of ours.
	static constexpr size_t kMaxFileSize = 1 << 20;
	static constexpr size_t kMaxValueSize = 64 * 1024;

	static constexpr size_t kMaxOwnerSize = 256;

	// owner: the writer's process stamp (support/ProcessStamp.h).
	static std::string Encode(const RecoveryRecord& record, const std::string& owner);
	// B_OK with both filled, or B_BAD_DATA with why set to a short English
	// reason (record and owner then hold nothing useful). The owner is only
	// checked to be one line of plain text; what it says is the stamp's
	// business.
	static status_t Decode(
	    std::string_view bytes, RecoveryRecord* record, std::string* owner, std::string* why);
};
