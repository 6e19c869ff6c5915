// Flattened messages: any bytes are either refused or read, and what was
// read flattens back to exactly the bytes it came from.
#include <cstdlib>
#include <cstring>
#include <string>

#include <app/Message.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage message;
	if (message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK)
		return 0;
	std::string bytes;
	if (message.Flatten(&bytes) != B_OK || bytes.size() > size
	    || memcmp(bytes.data(), data, bytes.size()) != 0)
		abort();
	BMessage copy;
	if (copy.Unflatten(bytes) != B_OK)
		abort();
	return 0;
}
