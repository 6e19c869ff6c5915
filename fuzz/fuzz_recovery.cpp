// Recovery files: any bytes are decoded or refused with a reason, and what
// decodes is written back to the same record.
#include <cstdlib>
#include <string_view>

#include "recovery/RecoveryFormat.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	RecoveryRecord record;
	std::string owner;
	std::string why;
	std::string_view bytes(reinterpret_cast<const char*>(data), size);
	if (RecoveryFormat::Decode(bytes, &record, &owner, &why) != B_OK) {
		if (why.empty())
			abort();
		return 0;
	}
	RecoveryRecord again;
	std::string againOwner;
	if (RecoveryFormat::Decode(RecoveryFormat::Encode(record, owner), &again, &againOwner, &why)
	        != B_OK
	    || !(again == record) || !(againOwner == owner))
		abort();
	return 0;
}
