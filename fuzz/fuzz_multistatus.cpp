// WebDAV multistatus answers: any bytes are read without harm, and an
// answer either fails with a reason or gives responses that each have an
// href.
#include <cstdlib>
#include <string_view>

#include "sync/Multistatus.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Multistatus status;
	std::string problem;
	std::string_view bytes(reinterpret_cast<const char*>(data), size);
	if (!Multistatus::Parse(bytes, &status, &problem)) {
		if (problem.empty())
			abort();
		return 0;
	}
	for (const DavEntry& entry : status.entries) {
		if (entry.href.empty())
			abort();
	}
	return 0;
}
