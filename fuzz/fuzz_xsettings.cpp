// The desktop's settings list, written by another program: any bytes are
// read without reading past them, and what comes out is usable.
#include <string>

#include <server/XSettings.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	XSettings settings = XSettings::Parse(std::string(reinterpret_cast<const char*>(data), size));
	CaretBlinking blinking = settings.Blinking();
	if (blinking.timeout < 0)
		__builtin_trap();
	return 0;
}
