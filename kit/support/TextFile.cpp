/*
 * Reads files through a bare descriptor and cuts text into a first line or words. FirstLine builds
 * on Read; Words works on a string already in memory.
 */
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <support/FileDescriptor.h>
#include <support/TextFile.h>

namespace TextFile {

bool
Read(const char* path, std::string* bytes, size_t maxBytes)
{
	bytes->clear();
	FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC));
	if (!file.IsValid())
		return false;
	char chunk[4096];
	while (bytes->size() < maxBytes) {
		ssize_t got = read(file.Get(), chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return false;
		// A short read does not mean the end; only 0 does.
		if (got == 0)
			break;
		// Cut to the room left: with maxBytes 5000 and 4096 bytes held, a full chunk adds 904.
		bytes->append(chunk, std::min(size_t(got), maxBytes - bytes->size()));
	}
	return true;
}

std::string
FirstLine(const char* path)
{
	std::string bytes;
	if (!Read(path, &bytes, size_t(64) * 1024))
		return std::string();
	size_t end = bytes.find('\n');
	return end == std::string::npos ? bytes : bytes.substr(0, end);
}

std::vector<std::string>
Words(const std::string& text)
{
	std::vector<std::string> words;
	size_t at = 0;
	while (true) {
		// Skipping whole runs of separators yields no empty words, and blank text gives an empty
		// list.
		at = text.find_first_not_of(" \t\n\r\v\f", at);
		if (at == std::string::npos)
			return words;
		size_t end = text.find_first_of(" \t\n\r\v\f", at);
		words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
		if (end == std::string::npos)
			return words;
		at = end;
	}
}

} // namespace TextFile
