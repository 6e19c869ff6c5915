/*
 * Moves a file into a trash folder in steps that can be undone until the last. Move() resolves the
 * path, makes the folders, reserves a free name by creating its info file, writes that to disk and
 * only then renames the file. A failed write or rename removes the info file again, which frees
 * the name. The only state is the folder, fixed at construction.
 */
#include "find/ContactTrash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/AttributeStore.h>
#include <support/FileDescriptor.h>

namespace {

constexpr int32 kMaxAttempts = 10000;

bool
MakeFolder(const std::string& path)
{
	// Creates one level only, so the parent must exist. Anything already at the path counts as
	// success.
	return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool
WriteAll(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t written = write(fd, text.data() + done, text.size() - done);
		// A signal before any byte was written is no failure, and a short write goes on from done.
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		done += size_t(written);
	}
	return true;
}

// Resolves the folder but not the last name, so a symbolic link is moved itself rather than its
// target. "/a" gives an empty folder, read as "/". If the folder cannot be resolved, path comes
// back unchanged.
std::string
Absolute(const std::string& path)
{
	size_t slash = path.rfind('/');
	std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	char resolved[PATH_MAX];
	if (realpath(folder.empty() ? "/" : folder.c_str(), resolved) == nullptr)
		return path;
	std::string absolute = resolved;
	// The root already ends in a slash.
	if (absolute.back() != '/')
		absolute += '/';
	return absolute + name;
}

} // namespace

ContactTrash::ContactTrash(const std::string& folder)
    : fFolder(folder.empty() ? DefaultFolder() : folder)
{ }

std::string
ContactTrash::DefaultFolder()
{
	const char* data = std::getenv("XDG_DATA_HOME");
	// The XDG rules have a relative path ignored, so it falls through to HOME.
	if (data != nullptr && data[0] == '/')
		return std::string(data) + "/Trash";
	const char* home = std::getenv("HOME");
	return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

std::string
ContactTrash::Escape(const std::string& path)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string escaped;
	for (unsigned char byte : path) {
		// strchr also finds the string's terminator, so a zero byte looks plain here and needs the
		// test below.
		bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
		    || (byte >= '0' && byte <= '9') || std::strchr("-_.~/", byte) != nullptr;
		if (plain && byte != '\0') {
			escaped += char(byte);
			continue;
		}
		// Byte 0xC3 gives 12 and 3, so "%C3"; the byte must be unsigned to index kHex.
		escaped += '%';
		escaped += kHex[byte >> 4];
		escaped += kHex[byte & 15];
	}
	return escaped;
}

std::string
ContactTrash::InfoText(const std::string& path, time_t when)
{
	struct tm local;
	localtime_r(&when, &local);
	char date[32];
	strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
	return "[Trash Info]\nPath=" + Escape(path) + "\nDeletionDate=" + date + "\n";
}

// Creates info/CHOSEN.trashinfo exclusively, so two programs trashing
// files of one name at once never share an entry. Returns its descriptor.
int
ContactTrash::ReserveName(const std::string& name, std::string* chosen) const
{
	// The number goes before the last extension: "a.txt" becomes "a.2.txt" on the second attempt.
	// A leading dot starts no extension, so ".a" becomes ".a.2".
	size_t dot = name.rfind('.');
	if (dot == 0 || dot == std::string::npos)
		dot = name.size();
	for (int32 attempt = 1; attempt <= kMaxAttempts; attempt++) {
		std::string candidate = attempt == 1
		    ? name
		    : name.substr(0, dot) + "." + std::to_string(attempt) + name.substr(dot);
		std::string target = fFolder + "/files/" + candidate;
		struct stat info;
		// A file may lie here without an info entry, and the later rename would replace it. lstat
		// also sees dangling links.
		if (lstat(target.c_str(), &info) == 0)
			continue;
		std::string infoPath = fFolder + "/info/" + candidate + ".trashinfo";
		int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd >= 0) {
			*chosen = candidate;
			return fd;
		}
		// Only a taken name is worth another attempt; errno stays set for the message in Move().
		if (errno != EEXIST)
			return -1;
	}
	errno = EEXIST;
	return -1;
}

status_t
ContactTrash::Move(const std::string& path, std::string* trashedPath, std::string* error) const
{
	std::string absolute = Absolute(path);
	size_t slash = absolute.rfind('/');
	std::string name = absolute.substr(slash + 1);
	if (!MakeFolder(fFolder.substr(0, fFolder.rfind('/'))) || !MakeFolder(fFolder)
	    || !MakeFolder(fFolder + "/files") || !MakeFolder(fFolder + "/info")) {
		*error = "The trash folder " + fFolder + " cannot be made: " + strerror(errno) + ".";
		return B_ERROR;
	}
	std::string chosen;
	FileDescriptor info(ReserveName(name, &chosen));
	if (!info.IsValid()) {
		*error = "No entry can be made in the trash " + fFolder + ": " + strerror(errno) + ".";
		return B_ERROR;
	}
	std::string infoPath = fFolder + "/info/" + chosen + ".trashinfo";
	std::string target = fFolder + "/files/" + chosen;
	// The entry reaches the disk before the file moves, so a file in the trash has its origin
	// recorded.
	if (!WriteAll(info.Get(), InfoText(absolute, time(nullptr))) || fsync(info.Get()) != 0) {
		*error = "The trash entry for " + name + " cannot be written: " + strerror(errno) + ".";
		unlink(infoPath.c_str());
		return B_ERROR;
	}
	if (rename(absolute.c_str(), target.c_str()) != 0) {
		// Saved because unlink may overwrite errno.
		int reason = errno;
		unlink(infoPath.c_str());
		if (reason == EXDEV)
			*error = name + " is on another disk than the trash and stays where it is.";
		else
			*error = name + " cannot be moved to the trash: " + strerror(reason) + ".";
		return B_ERROR;
	}
	// Only after the rename has succeeded, so that a refused file keeps its record.
	AttributeStore::FollowRename(absolute, target);
	*trashedPath = target;
	return B_OK;
}
