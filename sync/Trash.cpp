/*
 * Moves a file into a trash folder chosen by the device the file is on, so that a rename is
 * enough. Move gets the folder from FolderFor, makes its two subfolders, has Reserve claim a name
 * through an info file, and renames the file to that name. The order matters: the name is settled
 * before the file moves, and a failed rename takes the info file away again.
 */
#include "sync/Trash.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/Entry.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>
#include <support/FileDescriptor.h>

namespace {

std::string
Escaped(const std::string& path)
{
	static const char* kHex = "0123456789ABCDEF";
	std::string out;
	// Unsigned, because a negative char would make c >> 4 index before kHex. A blank, 0x20,
	// becomes "%20"; slashes stay as they are.
	for (unsigned char c : path) {
		if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
			out += char(c);
			continue;
		}
		out += '%';
		out += kHex[c >> 4];
		out += kHex[c & 15];
	}
	return out;
}

std::string
Now()
{
	char text[32];
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
	return text;
}

std::string
BaseName(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a free name in info/ by making its info file there.
status_t
Reserve(const std::string& folder, const std::string& path, std::string* name)
{
	std::string base = BaseName(path);
	std::string contents = "[Trash Info]\nPath=" + Escaped(path) + "\nDeletionDate=" + Now() + "\n";
	// A second "Ann" becomes "Ann.2", a third "Ann.3"; after 9999 names it gives up.
	for (int number = 1; number < 10000; number++) {
		*name = number == 1 ? base : base + "." + std::to_string(number);
		std::string info = folder + "/info/" + *name + ".trashinfo";
		// O_EXCL makes the check and the claim one step, so two programs trashing files of the
		// same name cannot both get it.
		FileDescriptor fd(StorageIO::Open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
		if (!fd.IsValid() && errno == EEXIST)
			continue;
		if (!fd.IsValid())
			return BStatusFromErrno(errno);
		if (write(fd.Get(), contents.data(), contents.size()) != ssize_t(contents.size())) {
			status_t status = BStatusFromErrno(errno);
			unlink(info.c_str());
			return status;
		}
		return B_OK;
	}
	return B_FILE_EXISTS;
}

// The top folder of the filesystem the path is on: the last folder up
// from it on the same device.
std::string
TopFolder(const std::string& path, dev_t device)
{
	std::string top = path;
	while (true) {
		// With a disk mounted at /mnt/usb, "/mnt/usb/people" climbs to "/mnt/usb" and stops there,
		// as "/mnt" is on another device. For "/mnt" the slash is at 0 and the parent is "/".
		size_t slash = top.rfind('/');
		std::string parent = slash == 0 ? "/" : top.substr(0, slash);
		struct stat st;
		if (slash == std::string::npos || top == "/" || StorageIO::Stat(parent.c_str(), &st) != 0
		    || st.st_dev != device)
			return top;
		top = parent;
	}
}

} // namespace

std::string
Trash::Folder()
{
	const char* data = std::getenv("XDG_DATA_HOME");
	// A relative value is passed over as if it were unset.
	if (data != nullptr && data[0] == '/')
		return std::string(data) + "/Trash";
	BPath home;
	if (find_directory(B_USER_DIRECTORY, &home, false) != B_OK)
		return std::string();
	return std::string(home.Path()) + "/.local/share/Trash";
}

std::string
Trash::FolderFor(const std::string& path)
{
	std::string home = Folder();
	struct stat file, trash;
	// Lstat judges a symbolic link by where the link itself lies, not by its target.
	if (home.empty() || StorageIO::Lstat(path.c_str(), &file) != 0)
		return home;
	// The home trash, or the folder above it that exists, tells its device.
	std::string probe = home;
	while (StorageIO::Stat(probe.c_str(), &trash) != 0 && probe.rfind('/') > 0)
		probe = probe.substr(0, probe.rfind('/'));
	if (trash.st_dev == file.st_dev)
		return home;
	std::string top = TopFolder(path.substr(0, path.rfind('/')), file.st_dev);
	// For user 1000 this gives "/mnt/usb/.Trash-1000", or "/.Trash-1000" when the top is "/" and
	// already brings its slash.
	return top + (top == "/" ? "" : "/") + ".Trash-" + std::to_string(getuid());
}

status_t
Trash::Move(const std::string& path, std::string* trashed)
{
	std::string folder = FolderFor(path);
	if (folder.empty())
		return B_ENTRY_NOT_FOUND;
	status_t status = create_directory((folder + "/files").c_str(), 0700);
	if (status == B_OK)
		status = create_directory((folder + "/info").c_str(), 0700);
	std::string name;
	if (status == B_OK)
		status = Reserve(folder, path, &name);
	if (status != B_OK)
		return status;
	*trashed = folder + "/files/" + name;
	BEntry entry(path.c_str());
	// The new path is already in trashed here, so it means something only when the status is B_OK.
	status = entry.InitCheck() == B_OK ? entry.Rename(trashed->c_str()) : entry.InitCheck();
	// Otherwise the trash would list a file that never arrived, and the name would stay taken.
	if (status != B_OK)
		unlink((folder + "/info/" + name + ".trashinfo").c_str());
	return status;
}
