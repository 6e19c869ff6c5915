/*
 * Finds the files that carry an attribute by walking folders with an explicit stack instead of
 * recursion. FindFiles checks the name and the root and marks the root as seen; Run then takes
 * folders off the stack, and ReadFolder passes their entries to Consider, which stacks folders and
 * tests files. Matches are appended to the caller's vector, which is sorted at the end.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <utility>

#include <storage/AttributeIO.h>
#include <storage/AttributeSidecar.h>
#include <storage/AttributeStore.h>
#include <storage/QueryWalk.h>
#include <storage/StorageIO.h>
#include <support/PathParts.h>

namespace {

// One walk's state: folders still to read and those already taken.
class Walk {
public:
	Walk(dev_t device, std::string attribute)
	    : fDevice(device)
	    , fAttribute(std::move(attribute))
	{ }

	void Run(const std::string& root, std::vector<std::string>* paths)
	{
		fFolders.push_back(root);
		while (!fFolders.empty()) {
			// Moved out before the pop, because ReadFolder pushes onto fFolders and could
			// invalidate a reference into it.
			std::string folder = std::move(fFolders.back());
			fFolders.pop_back();
			ReadFolder(folder, paths);
		}
	}

	// True only for the first visit to a folder on the root's device. Device and inode identify
	// it, so a folder reachable by two paths, as with a bind mount, is read once.
	bool Enter(const struct stat& st)
	{
		return st.st_dev == fDevice && fSeen.insert(std::make_pair(st.st_dev, st.st_ino)).second;
	}

private:
	void ReadFolder(const std::string& folder, std::vector<std::string>* paths)
	{
		DIR* dir = StorageIO::OpenDir(folder.c_str());
		if (dir == nullptr)
			return;
		// Null means the end or an error; either way the files found so far are kept.
		while (struct dirent* entry = StorageIO::ReadDir(dir)) {
			if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
				continue;
			Consider(PathParts::Join(folder, entry->d_name), entry->d_type, paths);
		}
		StorageIO::CloseDir(dir);
	}

	void Consider(const std::string& path, unsigned char type, std::vector<std::string>* paths)
	{
		if (type == DT_LNK)
			return;
		if (type == DT_REG) {
			AddIfCarrying(path, paths);
			return;
		}
		// Folders need their device; unknown kinds need a look.
		struct stat st;
		if (StorageIO::Lstat(path.c_str(), &st) != 0)
			return;
		// A folder that Enter refuses also fails the regular file test and is dropped, as is a
		// link of unknown kind, since Lstat describes the link itself.
		if (S_ISDIR(st.st_mode) && Enter(st))
			fFolders.push_back(path);
		else if (S_ISREG(st.st_mode))
			AddIfCarrying(path, paths);
	}

	void AddIfCarrying(const std::string& path, std::vector<std::string>* paths)
	{
		if (AttributeSidecar::IsSidecarName(PathParts::Leaf(path)))
			return;
		if (AttributeStore::Has(path, fAttribute.c_str()))
			paths->push_back(path);
	}

	dev_t fDevice;
	std::string fAttribute;
	std::vector<std::string> fFolders;
	std::set<std::pair<dev_t, ino_t>> fSeen;
};

} // namespace

status_t
QueryWalk::FindFiles(
    const std::string& root, const std::string& attribute, std::vector<std::string>* paths)
{
	if (paths == nullptr)
		return B_BAD_VALUE;
	std::string xattr;
	// Called for its check of the name; the walk itself works with the kit name.
	status_t status = AttributeIO::XattrName(attribute.c_str(), &xattr);
	if (status != B_OK)
		return status;
	struct stat st;
	// Stat follows links, so the root itself may be a link to a folder.
	if (StorageIO::Stat(root.c_str(), &st) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISDIR(st.st_mode))
		return B_NOT_A_DIRECTORY;
	Walk walk(st.st_dev, attribute);
	walk.Enter(st);
	walk.Run(root, paths);
	std::sort(paths->begin(), paths->end());
	return B_OK;
}
