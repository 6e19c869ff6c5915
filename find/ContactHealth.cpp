#include "find/ContactHealth.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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
