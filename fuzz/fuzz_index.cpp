// Bytes in as an attribute index cache file, once as they come and once with
// the header's size and checksum made to fit, so the fuzzer reaches the
// payload's structure; a decoded snapshot must round-trip.
#include <cstdlib>
#include <cstring>
#include <string>

#include <storage/IndexStore.h>

namespace {

void
Check(const std::string& input)
{
	IndexSnapshot snapshot;
	if (IndexStore::Decode(input.data(), input.size(), &snapshot) != B_OK)
		return;
	std::string bytes;
	IndexSnapshot again;
	if (IndexStore::Encode(snapshot, &bytes) != B_OK
	    || IndexStore::Decode(bytes.data(), bytes.size(), &again) != B_OK || !(again == snapshot))
		abort();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string input(reinterpret_cast<const char*>(data), size);
	Check(input);
	if (size < IndexStore::kHeaderSize)
		return 0;
	uint64 payloadSize = size - IndexStore::kHeaderSize;
	uint32 checksum = IndexStore::Checksum(data + IndexStore::kHeaderSize, payloadSize);
	memcpy(&input[12], &checksum, 4);
	memcpy(&input[16], &payloadSize, 8);
	Check(input);
	return 0;
}
