// The single-launch hand-over: any bytes are refused or give words and an
// absolute folder that encode again.
#include <cstdlib>
#include <string>
#include <vector>

#include <app/LaunchChannel.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<std::string> words;
	std::string folder;
	if (LaunchChannel::Decode(data, size, &words, &folder) != B_OK)
		return 0;
	if (words.empty() || folder.empty() || folder[0] != '/')
		abort();
	std::string bytes;
	if (LaunchChannel::Encode(words, folder, &bytes) != B_OK)
		abort();
	return 0;
}
