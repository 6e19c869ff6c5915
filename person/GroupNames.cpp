#include "person/GroupNames.h"

#include <algorithm>
#include <cstring>

#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/Query.h>
#include <storage/Volume.h>
#include <storage/VolumeRoster.h>

#include "base/PersonText.h"
#include "find/ContactIndex.h"

namespace {

// Reads the whole value of the attribute, as stored; false when the file
// lacks it or it cannot be read.
bool
ReadStoredValue(const BNode& node, std::string* stored)
{
	attr_info info;
	if (node.GetAttrInfo(GroupNames::kAttribute, &info) != B_OK || info.size < 0)
		return false;
	stored->assign(size_t(info.size), '\0');
	ssize_t read
	    = node.ReadAttr(GroupNames::kAttribute, B_STRING_TYPE, 0, stored->data(), stored->size());
	if (read < 0)
		return false;
	stored->resize(size_t(read));
	return true;
}

} // namespace

std::vector<std::string>
GroupNames::SplitNames(const std::string& text)
{
	return SplitGroupNames(text);
}

void
GroupNames::SplitStored(const std::string& stored, std::vector<std::string>* names)
{
	if (stored.size() <= 1)
		return;
	std::string text(stored.c_str(), strnlen(stored.c_str(), stored.size()));
	for (std::string& name : SplitNames(text))
		names->push_back(std::move(name));
}

AttributeIndexConfig
GroupNames::IndexConfig()
{
	// One index for the group menu and the contacts window: the group
	// first, whose names it counts, then the contacts' other fields.
	AttributeIndexConfig config = ContactIndex::Config();
	config.splitValue = &GroupNames::SplitStored;
	return config;
}

status_t
GroupNames::StartIndex()
{
	return AttributeIndex::StartDefault(IndexConfig());
}

bool
GroupNames::Refresh()
{
	std::shared_ptr<AttributeIndex> index = AttributeIndex::Default();
	if (index == nullptr) {
		// Start() walks nothing on this thread; the walk runs behind it.
		StartIndex();
		index = AttributeIndex::Default();
	}
	if (index != nullptr)
		return Refresh(*index);
	bool first = fNames == nullptr;
	if (first)
		fNames = std::make_shared<const std::vector<std::string>>();
	return first;
}

bool
GroupNames::Refresh(const AttributeIndex& index)
{
	// Only the generation is looked at while nothing changed: an opening
	// costs nothing, whatever the number of names or files.
	uint64 generation = index.NamesGeneration();
	if (fNames != nullptr && fIndex == &index && generation == fGeneration)
		return false;
	AttributeIndex::NameList names;
	index.Names(kAttribute, &names);
	fGeneration = generation;
	fIndex = &index;
	bool changed = fNames == nullptr || *names != *fNames;
	fNames = std::move(names);
	return changed;
}

status_t
GroupNames::CollectFromQuery()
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
	std::vector<std::string> names;
	while (query.GetNextEntry(&entry, false) == B_OK) {
		BFile file(&entry, B_READ_ONLY);
		std::string stored;
		if (file.InitCheck() == B_OK && ReadStoredValue(file, &stored))
			SplitStored(stored, &names);
	}
	// Sorted once at the end: inserting each name at its place would cost
	// the square of the names.
	std::sort(names.begin(), names.end());
	names.erase(std::unique(names.begin(), names.end()), names.end());
	fCollected = std::move(names);
	fNames = nullptr;
	fIndex = nullptr;
	return B_OK;
}

const std::vector<std::string>&
GroupNames::Names() const
{
	return fNames != nullptr ? *fNames : fCollected;
}
