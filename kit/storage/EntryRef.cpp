/*
 * Converts between paths and references. Going in, the folder part is resolved to an absolute path
 * and its device and inode are recorded; going out, the remembered path must still lead to that
 * same device and inode.
 */
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/EntryRef.h>
#include <support/PathParts.h>

namespace {

std::string
AbsoluteFolder(const std::string& folder)
{
	char resolved[PATH_MAX];
	// Empty means failure, with errno still set by realpath for the caller to convert.
	if (realpath(folder.c_str(), resolved) == nullptr)
		return std::string();
	return resolved;
}

} // namespace

status_t
get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || path[0] == '\0' || ref == nullptr)
		return B_BAD_VALUE;
	std::string full(path);
	while (full.size() > 1 && full.back() == '/')
		full.pop_back();
	std::string folder = PathParts::Folder(full);
	std::string name = PathParts::Leaf(full);
	if (name.empty() || name == "." || name == "..") {
		// A path naming a folder itself: refer to it by its own parent.
		std::string absolute = AbsoluteFolder(full);
		if (absolute.empty())
			return BStatusFromErrno(errno);
		if (absolute == "/")
			return B_BAD_VALUE;
		// This recurses at most once, because a resolved path other than "/" ends in a real name.
		return get_ref_for_path(absolute.c_str(), ref);
	}
	// Only the folder is resolved, so a symbolic link as the last name is kept as itself.
	std::string absolute = AbsoluteFolder(folder);
	if (absolute.empty())
		return BStatusFromErrno(errno);
	struct stat st;
	if (stat(absolute.c_str(), &st) != 0)
		return BStatusFromErrno(errno);
	ref->device = st.st_dev;
	ref->directory = st.st_ino;
	ref->name = name;
	ref->directoryPath = absolute;
	return B_OK;
}

status_t
get_path_for_ref(const entry_ref& ref, std::string* path)
{
	if (path == nullptr || ref.name.empty() || ref.directoryPath.empty())
		return B_BAD_VALUE;
	struct stat st;
	if (stat(ref.directoryPath.c_str(), &st) != 0)
		return BStatusFromErrno(errno);
	if (st.st_dev != ref.device || st.st_ino != ref.directory)
		return B_ENTRY_NOT_FOUND;
	*path = ref.directoryPath == "/" ? "/" + ref.name : ref.directoryPath + "/" + ref.name;
	return B_OK;
}
