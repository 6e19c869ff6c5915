/*
 * Splits and joins paths as plain text. Folder and Leaf both measure the path without its trailing
 * slashes first, then cut at the last slash within that length.
 */
#include <support/PathParts.h>

namespace {

// The length of path without its trailing slashes; the root keeps one.
size_t
TrimmedLength(const std::string& path)
{
	size_t end = path.find_last_not_of('/');
	if (end == std::string::npos)
		return path.empty() ? 0 : 1;
	return end + 1;
}

} // namespace

namespace PathParts {

std::string
Folder(const std::string& path)
{
	size_t length = TrimmedLength(path);
	if (length == 0)
		return ".";
	if (path[0] == '/' && length == 1)
		return "/";
	// Searching back from the last kept character skips trailing slashes: "a/b/" has length 3, so
	// the slash at 1 is found, not the one at 3.
	size_t slash = path.rfind('/', length - 1);
	if (slash == std::string::npos)
		return ".";
	// Drops a run of slashes before the leaf, so "a//b" gives "a". When nothing but slashes comes
	// before it, the folder is the root.
	size_t folderEnd = path.find_last_not_of('/', slash);
	return folderEnd == std::string::npos ? "/" : path.substr(0, folderEnd + 1);
}

std::string
Leaf(const std::string& path)
{
	size_t length = TrimmedLength(path);
	if (length == 0 || (path[0] == '/' && length == 1))
		return "";
	size_t slash = path.rfind('/', length - 1);
	size_t start = slash == std::string::npos ? 0 : slash + 1;
	return path.substr(start, length - start);
}

std::string
Join(const std::string& folder, const std::string& leaf)
{
	if (folder.empty())
		return leaf;
	if (folder.back() == '/')
		return folder + leaf;
	return folder + "/" + leaf;
}

} // namespace PathParts
