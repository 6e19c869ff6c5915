/*
 * Builds candidate paths, those beside the running executable before the fixed installed one, and
 * returns the first that names a regular file.
 */
#include "InstalledFile.h"

#include <climits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace InstalledFile {

namespace {

	bool IsRegularFile(const std::string& path)
	{
		struct stat st;
		// stat follows links, so a symbolic link to a regular file counts too.
		return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
	}

} // namespace

std::string
ExecutableFolder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return std::string();
	// readlink does not end the text with a null byte, so the view takes its length from the
	// result.
	std::string_view full(path, size_t(length));
	size_t slash = full.rfind('/');
	return slash == std::string_view::npos ? std::string() : std::string(full.substr(0, slash));
}

std::string
Find(const std::string& relative, const std::string& full, const std::string& name)
{
	std::vector<std::string> candidates;
	std::string folder = ExecutableFolder();
	if (!folder.empty() && !relative.empty() && relative[0] != '/') {
		// With the executable in /opt/x/bin and relative "share", this tries
		// /opt/x/bin/../share/name.
		candidates.push_back(folder + "/../" + relative + "/" + name);
		candidates.push_back(folder + "/" + relative + "/" + name);
	}
	if (!full.empty())
		candidates.push_back(full + "/" + name);
	for (const std::string& candidate : candidates) {
		if (IsRegularFile(candidate))
			return candidate;
	}
	return std::string();
}

} // namespace InstalledFile
