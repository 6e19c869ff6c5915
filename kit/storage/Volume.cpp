/*
 * Reads the kernel's mount table to find where a device is mounted, and pairs that with the user's
 * home folder to settle where queries start. SetTo gathers both and either fills all the fields or
 * leaves the object unset with an error status, which the comparison and GetRootDirectory test
 * first. The roster finds the home folder's device with the same helper and passes it to SetTo.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <storage/Directory.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>
#include <storage/Volume.h>
#include <storage/VolumeRoster.h>
#include <support/TextFile.h>

namespace {

// The mount table escapes blanks and the like as a backslash and three octal digits.
std::string
Unescape(const std::string& text)
{
	std::string plain;
	for (size_t at = 0; at < text.size(); at++) {
		// For "my\040disk" the digits 0, 4, 0 add up to 4 * 8 + 0 = 32, a blank. A backslash
		// without three octal digits after it is kept as it stands.
		if (text[at] == '\\' && at + 3 < text.size()) {
			int value = 0;
			bool octal = true;
			for (size_t digit = 1; digit <= 3; digit++) {
				char c = text[at + digit];
				octal = octal && c >= '0' && c <= '7';
				value = value * 8 + (c - '0');
			}
			if (octal) {
				plain += char(value);
				at += 3;
				continue;
			}
		}
		plain += text[at];
	}
	return plain;
}

bool
HomeDevice(std::string* home, dev_t* device)
{
	BPath path;
	struct stat st;
	if (find_directory(B_USER_DIRECTORY, &path) != B_OK || StorageIO::Stat(path.Path(), &st) != 0)
		return false;
	*home = path.Path();
	*device = st.st_dev;
	return true;
}

} // namespace

BVolume::BVolume(dev_t device) { SetTo(device); }

std::string
BVolume::MountPoint(dev_t device)
{
	std::string table;
	TextFile::Read("/proc/self/mountinfo", &table, 16 << 20);
	// The table writes device numbers in decimal as major:minor, such as "8:1", so the wanted
	// number is put in that form and compared as text.
	std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
	size_t start = 0;
	while (start < table.size()) {
		size_t end = table.find('\n', start);
		if (end == std::string::npos)
			end = table.size();
		std::vector<std::string> fields = TextFile::Words(table.substr(start, end - start));
		start = end + 1;
		// Mount id, parent id, device numbers, root, mount point, ...
		if (fields.size() < 5)
			continue;
		// A bind mount of a subfolder is not the volume's root.
		if (fields[2] == wanted && fields[3] == "/")
			return Unescape(fields[4]);
	}
	return std::string();
}

status_t
BVolume::SetTo(dev_t device)
{
	Unset();
	std::string home;
	dev_t homeDevice = 0;
	bool haveHome = HomeDevice(&home, &homeDevice);
	std::string root = MountPoint(device);
	// A device with no root mount in the table is still accepted when it holds the home folder,
	// which then serves as the root too.
	if (root.empty() && !(haveHome && homeDevice == device))
		return fStatus = B_BAD_VALUE;
	fDevice = device;
	fRoot = root.empty() ? home : root;
	fSearchRoot = haveHome && homeDevice == device ? home : fRoot;
	return fStatus = B_OK;
}

void
BVolume::Unset()
{
	fDevice = 0;
	fRoot.clear();
	fSearchRoot.clear();
	fStatus = B_NO_INIT;
}

status_t
BVolume::GetRootDirectory(BDirectory* dir) const
{
	if (dir == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return dir->SetTo(fRoot.c_str());
}

bool
BVolume::operator==(const BVolume& other) const
{
	// Volumes that are not initialised compare by status alone: two never set are equal, but one
	// never set differs from one whose SetTo failed.
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return fDevice == other.fDevice;
}

status_t
BVolumeRoster::GetBootVolume(BVolume* volume) const
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	std::string home;
	dev_t device = 0;
	if (!HomeDevice(&home, &device))
		return B_ENTRY_NOT_FOUND;
	return volume->SetTo(device);
}
