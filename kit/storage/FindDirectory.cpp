/*
 * Works out where a user's folder lies from the environment or the password database, and on
 * request creates it from the top down. find_directory() picks the folder and its mode,
 * create_directory() walks the components, and MakeFolder() handles one of them. Without create,
 * the path is returned whether or not the folder exists.
 */
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>

namespace {

constexpr mode_t kHomeMode = 0755;
constexpr mode_t kPrivateMode = 0700;

std::string
HomeFolder()
{
	const char* home = std::getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return home;
	struct passwd entry;
	struct passwd* found = nullptr;
	std::vector<char> buffer(16384);
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
		return std::string();
	// pw_dir points into buffer, so it is copied into the returned string before buffer is freed.
	return found->pw_dir != nullptr ? found->pw_dir : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
std::string
BaseFolder(const char* variable, const char* fallback)
{
	const char* value = std::getenv(variable);
	if (value != nullptr && value[0] == '/')
		return value;
	std::string home = HomeFolder();
	return home.empty() ? home : home + "/" + fallback;
}

status_t
MakeFolder(const std::string& path, mode_t mode)
{
	struct stat st;
	if (StorageIO::Stat(path.c_str(), &st) == 0)
		return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
	// Only a missing folder is worth creating; other errors, such as a denied search, go to the
	// caller.
	if (errno != ENOENT)
		return BStatusFromErrno(errno);
	if (StorageIO::Mkdir(path.c_str(), mode) == 0)
		return B_OK;
	// Saved because the Stat below may overwrite errno, and the Mkdir error is the one to report.
	int error = errno;
	// Made by someone else meanwhile.
	if (error == EEXIST && StorageIO::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
		return B_OK;
	return BStatusFromErrno(error);
}

} // namespace

status_t
find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string folder;
	// Private unless a case says otherwise; only the home folder does.
	mode_t mode = kPrivateMode;
	switch (which) {
	case B_USER_DIRECTORY:
		folder = HomeFolder();
		mode = kHomeMode;
		break;
	case B_COMMON_SETTINGS_DIRECTORY:
	case B_USER_SETTINGS_DIRECTORY:
		folder = BaseFolder("XDG_CONFIG_HOME", ".config");
		break;
	case B_USER_CACHE_DIRECTORY:
		folder = BaseFolder("XDG_CACHE_HOME", ".cache");
		break;
	case B_USER_STATE_DIRECTORY:
		folder = BaseFolder("XDG_STATE_HOME", ".local/state");
		break;
	default:
		return B_BAD_VALUE;
	}
	if (folder.empty())
		return B_ENTRY_NOT_FOUND;
	if (create) {
		status_t status = create_directory(folder.c_str(), mode);
		if (status != B_OK)
			return status;
	}
	return path->SetTo(folder.c_str());
}

status_t
create_directory(const char* path, mode_t mode)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string clean = BPath::Clean(path);
	if (clean.empty())
		return B_ENTRY_NOT_FOUND;
	// Each component in turn from the top; existing folders are passed.
	std::string::size_type at = 0;
	// For "/a/b" the passes make "/a", then "/a/b": the last find gives npos, and substr(0, npos)
	// is the whole path. Starting the search at 1 skips the leading slash. Missing parents get the
	// same mode as the last folder.
	while (at != std::string::npos) {
		at = clean.find('/', at + 1);
		status_t status = MakeFolder(clean.substr(0, at), mode);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}
