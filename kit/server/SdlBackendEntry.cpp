// The one symbol the SDL module shows: the loader's way in.
#include <server/SdlBackend.h>
#include <server/SdlModule.h>

extern "C" __attribute__((visibility("default"))) DisplayBackend*
ZemSdlBackend()
{
	return new SdlBackend;
}
