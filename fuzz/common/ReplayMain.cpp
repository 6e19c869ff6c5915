// Runs a fuzz target over every file of the folders (or files) it is given,
// so kept inputs replay in an ordinary build. Prints the usual summary line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

void
Replay(const fs::path& file)
{
	std::ifstream in(file, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int
main(int argc, char** argv)
{
	int replayed = 0;
	for (int i = 1; i < argc; i++) {
		fs::path path(argv[i]);
		std::error_code error;
		if (fs::is_directory(path, error)) {
			for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error)) {
				if (entry.is_regular_file()) {
					Replay(entry.path());
					replayed++;
				}
			}
		} else if (fs::is_regular_file(path, error)) {
			Replay(path);
			replayed++;
		}
	}
	// An empty input is always worth one run.
	LLVMFuzzerTestOneInput(nullptr, 0);
	std::printf("replayed %d inputs\n", replayed);
	return 0;
}
