// A dropped text/uri-list, written by another program: any bytes give
// paths that are absolute and hold no NUL.
#include <string>

#include <server/XDropTarget.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string list(reinterpret_cast<const char*>(data), size);
	for (const std::string& path : XDropTarget::PathsOfUriList(list)) {
		if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
			__builtin_trap();
	}
	return 0;
}
