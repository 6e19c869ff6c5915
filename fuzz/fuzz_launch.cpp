// The single-launch hand-over: any bytes are refused or give words, an
// absolute folder and an activation that encode again and decode to the
// same.
#include <cstdlib>
#include <string>
#include <vector>

#include <app/LaunchChannel.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<std::string> words;
	std::string folder;
	LaunchActivation activation;
	if (LaunchChannel::Decode(data, size, &words, &folder, &activation) != B_OK)
		return 0;
	if (words.empty() || folder.empty() || folder[0] != '/')
		abort();
	std::string bytes;
	if (LaunchChannel::Encode(words, folder, &bytes, activation) != B_OK)
		abort();
	std::vector<std::string> again;
	std::string folderAgain;
	LaunchActivation activationAgain;
	if (LaunchChannel::Decode(
	        bytes.data() + 4, bytes.size() - 4, &again, &folderAgain, &activationAgain)
	        != B_OK
	    || again != words || folderAgain != folder || !(activationAgain == activation))
		abort();
	return 0;
}
