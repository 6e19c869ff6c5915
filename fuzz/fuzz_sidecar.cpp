// Companion files: any bytes are read without a crash, once as given and
// once with the checksum made right, so that mutations reach the records
// themselves. A refused file leaves the store empty; a file that reads
// flattens to bytes that read back to the same records.
#include <cstdlib>
#include <string>
#include <zlib.h>

#include <storage/AttributeSidecar.h>

namespace {

void
Check(const std::string& bytes)
{
	AttributeSidecar sidecar;
	if (sidecar.Unflatten(bytes.data(), bytes.size()) != B_OK) {
		if (!sidecar.IsEmpty())
			abort();
		return;
	}
	std::string flattened = sidecar.Flatten();
	AttributeSidecar again;
	if (again.Unflatten(flattened.data(), flattened.size()) != B_OK
	    || again.Records() != sidecar.Records())
		abort();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes(reinterpret_cast<const char*>(data), size);
	Check(bytes);
	if (size < 4)
		return 0;
	uLong crc = crc32(0, data, uInt(size - 4));
	for (int i = 0; i < 4; i++)
		bytes[size - 4 + i] = char(uint8_t(crc >> (24 - 8 * i)));
	Check(bytes);
	return 0;
}
