#include "person/GroupMenu.h"

#include <algorithm>
#include <cstring>

#include <storage/AttributeIndex.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/Query.h>
#include <storage/Volume.h>
#include <storage/VolumeRoster.h>

#include "base/PersonText.h"

namespace {

// Reads the whole value of the attribute, as stored; false when the file
// lacks it or it cannot be read.
bool
ReadStoredValue(const BNode& node, std::string* stored)
{
	attr_info info;
	if (node.GetAttrInfo(GroupMenu::kAttribute, &info) != B_OK || info.size < 0)
		return false;
	stored->assign(size_t(info.size), '\0');
	ssize_t read
	    = node.ReadAttr(GroupMenu::kAttribute, B_STRING_TYPE, 0, stored->data(), stored->size());
	if (read < 0)
		return false;
	stored->resize(size_t(read));
	return true;
}

} // namespace

std::vector<std::string>
GroupMenu::SplitNames(const std::string& text)
{
	return SplitGroupNames(text);
}

void
GroupMenu::AddStoredValue(const std::string& stored)
{
	if (stored.size() <= 1)
		return;
	std::string text(stored.c_str(), strnlen(stored.c_str(), stored.size()));
	for (const std::string& name : SplitNames(text))
		AddName(name);
}

void
GroupMenu::AddName(const std::string& name)
{
	// std::string compares bytes as unsigned values, as strcmp does.
	auto place = std::lower_bound(fNames.begin(), fNames.end(), name);
	if (place == fNames.end() || *place != name)
		fNames.insert(place, name);
}

status_t
GroupMenu::CollectFromQuery()
{
	BVolume volume;
	status_t status = BVolumeRoster().GetBootVolume(&volume);
	BQuery query;
	if (status == B_OK)
		status = query.SetVolume(&volume);
	if (status == B_OK)
		status = query.SetPredicate((std::string(kAttribute) + "=*").c_str());
	if (status == B_OK)
		status = query.Fetch();
	if (status != B_OK)
		return status;
	BEntry entry;
	while (query.GetNextEntry(&entry, false) == B_OK) {
		BFile file(&entry, B_READ_ONLY);
		std::string stored;
		if (file.InitCheck() == B_OK && ReadStoredValue(file, &stored))
			AddStoredValue(stored);
	}
	return B_OK;
}

status_t
GroupMenu::CollectFromIndex(const AttributeIndex& index)
{
	std::vector<std::string> values;
	status_t status = index.Values(kAttribute, &values);
	if (status != B_OK)
		return status;
	for (const std::string& stored : values)
		AddStoredValue(stored);
	return B_OK;
}

status_t
GroupMenu::Collect()
{
	// The index answers for one folder fixed at its start; when the home
	// folder has moved since, only the query knows.
	BVolume volume;
	AttributeIndex& index = AttributeIndex::Default();
	GroupMenu fromIndex;
	if (BVolumeRoster().GetBootVolume(&volume) == B_OK && volume.SearchRoot() == index.Root()
	    && fromIndex.CollectFromIndex(index) == B_OK) {
		for (const std::string& name : fromIndex.fNames)
			AddName(name);
		return B_OK;
	}
	return CollectFromQuery();
}
