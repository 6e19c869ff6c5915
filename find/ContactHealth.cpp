#include "find/ContactHealth.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeSidecar.h>
#include <storage/AttributeStore.h>
#include <support/FileDescriptor.h>

namespace {

// The token's record is there, or there is no token to follow.
bool
CompanionPresent(const std::string& path)
{
	std::string token;
	if (AttributeStore::ReadTokenAt(path, &token) != B_OK || token.empty())
		return true;
	AttributeSidecar sidecar;
	if (sidecar.Load(AttributeSidecar::PathFor(path)) != B_OK)
		return false;
	return sidecar.HasRecord(token);
}

// One listing of the extended attributes tells a whole Person file, the
// usual case, without reading a value: it has a field of its own and no
// companion record to lose.
bool
PlainlyWhole(const std::string& path)
{
	char names[4096];
	ssize_t size = llistxattr(path.c_str(), names, sizeof(names));
	if (size <= 0)
		return false;
	bool field = false;
	for (const char* name = names; name < names + size; name += strlen(name) + 1) {
		if (strcmp(name, AttributeIO::kSidecarLinkXattr) == 0)
			return false;
		field |= strncmp(name, "user.META:", 10) == 0;
	}
	return field;
}

} // namespace

ContactCheck
ContactHealth::Examine(const std::string& path)
{
	ContactCheck check;
	std::vector<int32> absent;
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (!AttributeStore::Has(path, kPersonAttributes[field]))
			absent.push_back(field);
	}
	// A record that moved elsewhere in the folder is still found by the
	// store, and then no field is absent.
	if (!absent.empty() && !CompanionPresent(path)) {
		check.loss = ContactLoss::kMissingCompanion;
		check.lostFields = std::move(absent);
		return check;
	}
	if (absent.size() == size_t(kPersonFieldCount))
		check.loss = ContactLoss::kNoFields;
	return check;
}

std::vector<Contact>
ContactHealth::ExamineFolder(const std::string& folder)
{
	std::vector<Contact> lost;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return lost;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.empty() || name[0] == '.' || AttributeSidecar::IsSidecarName(name))
			continue;
		std::string path = folder + "/" + name;
		struct stat info;
		// A Person file's contents stay empty; other files are no contacts.
		if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
			continue;
		if (PlainlyWhole(path))
			continue;
		ContactCheck check = Examine(path);
		if (check.loss == ContactLoss::kNone)
			continue;
		Contact contact;
		contact.path = path;
		contact.loss = check.loss;
		lost.push_back(std::move(contact));
	}
	closedir(dir);
	return lost;
}
