/*
 * Checks names and folders for the language list. DirPointer closes the directory on every return
 * path, and the listing passes each entry through IsPlainFileName.
 */
#include "prefs/LanguageFolder.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <storage/StorageIO.h>

namespace {

struct DirCloser {
	void operator()(DIR* dir) const { StorageIO::CloseDir(dir); }
};
typedef std::unique_ptr<DIR, DirCloser> DirPointer;

} // namespace

bool
IsPlainFileName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
		return false;
	return std::strchr(name, '/') == nullptr;
}

status_t
ListFolderEntries(const char* folder, std::vector<std::string>* names)
{
	names->clear();
	if (folder == nullptr)
		return B_BAD_VALUE;
	DirPointer dir(StorageIO::OpenDir(folder));
	if (!dir)
		return BStatusFromErrno(errno);
	for (;;) {
		// ReadDir returns null both at the end and on failure, so errno is cleared before each
		// call to tell them apart. Names found before a failure stay in the list.
		errno = 0;
		const dirent* entry = StorageIO::ReadDir(dir.get());
		if (entry == nullptr)
			return errno == 0 ? B_OK : BStatusFromErrno(errno);
		if (IsPlainFileName(entry->d_name))
			names->push_back(entry->d_name);
	}
}

bool
IsReadableFolder(const char* path)
{
	DirPointer dir(path != nullptr ? StorageIO::OpenDir(path) : nullptr);
	return dir != nullptr;
}
