/*
 * Fixes the slot order of the index's records and turns those records into contacts. Attributes()
 * and FieldSlot() must agree on that order, since values are found by position alone. FromRecord
 * takes a record's texts, then has PrepareOrder and, now or later, Fold work out the rest. The
 * readers at the end fetch whole sets of records, from a cache file or a walk.
 */
#include "find/ContactIndex.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

#include <storage/FindDirectory.h>
#include <storage/IndexStore.h>
#include <storage/Path.h>

#include "base/PersonText.h"
#include "find/ContactCollator.h"
#include "find/TextFolding.h"

namespace {

// Stored strings end in their NUL; the text is what comes before it.
std::string_view
StoredView(const std::optional<std::string>& value)
{
	if (!value.has_value())
		return std::string_view();
	// strnlen stops at the value's size when no NUL is stored. The view points into value and must
	// not outlive it.
	return std::string_view(value->c_str(), strnlen(value->c_str(), value->size()));
}

std::string_view
FileNameOf(std::string_view path)
{
	size_t slash = path.rfind('/');
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Each field and the file name end in a newline, so that no word matches
// across two of them.
void
AppendLine(std::string* text, std::string_view line)
{
	text->append(line);
	*text += '\n';
}

} // namespace

std::vector<std::string>
ContactIndex::Attributes()
{
	std::vector<std::string> attributes = { kPersonAttributes[kFieldGroup] };
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (field != kFieldGroup)
			attributes.push_back(kPersonAttributes[field]);
	}
	attributes.push_back(kMiniIconAttribute);
	return attributes;
}

AttributeIndexConfig
ContactIndex::Config()
{
	AttributeIndexConfig config = AttributeIndex::DefaultConfig();
	config.attributes = Attributes();
	// Counts from the front of the list, so the group must stay first in Attributes().
	config.namedAttributes = 1;
	return config;
}

std::string
ContactIndex::PeopleFolder()
{
	BPath home;
	if (find_directory(B_USER_DIRECTORY, &home, false) != B_OK)
		return std::string();
	return std::string(home.Path()) + "/people";
}

size_t
ContactIndex::FieldSlot(person_field field)
{
	if (field == kFieldGroup)
		return 0;
	// Fields before the group move up one to free slot 0, later ones keep their number. Were the
	// group field 5, field 4 would be in slot 5 and field 6 in slot 6.
	return field < kFieldGroup ? size_t(field) + 1 : size_t(field);
}

Contact
ContactIndex::FromRecord(
    const std::string& path, const IndexRecord& record, const ContactCollator& collator)
{
	// Copies path and record first, as the other overload empties what it is given.
	return FromRecord(IndexedFile(path, record), collator);
}

Contact
ContactIndex::FromRecord(IndexedFile&& file, const ContactCollator& collator, Folding folding)
{
	Contact contact;
	IndexRecord& record = file.second;
	contact.path = std::move(file.first);
	contact.changed = record.changed;
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		size_t slot = FieldSlot(person_field(field));
		if (slot >= record.values.size() || !record.values[slot].has_value())
			continue;
		std::string& value = *record.values[slot];
		// Cut at the NUL in place, so that the string can be moved on without a copy.
		value.resize(StoredView(record.values[slot]).size());
		contact.fields[size_t(field)] = std::move(value);
	}
	size_t iconSlot = size_t(kPersonFieldCount);
	if (iconSlot < record.values.size() && record.values[iconSlot].has_value()
	    && record.values[iconSlot]->size() == 256)
		contact.miniIcon = std::move(*record.values[iconSlot]);
	PrepareOrder(&contact, collator);
	// Left empty, folded tells ContactList::FoldAll that this contact still needs folding.
	if (folding == Folding::kNow)
		Fold(&contact);
	return contact;
}

void
ContactIndex::Prepare(Contact* contact, const ContactCollator& collator)
{
	PrepareOrder(contact, collator);
	Fold(contact);
}

void
ContactIndex::PrepareOrder(Contact* contact, const ContactCollator& collator)
{
	contact->groups.clear();
	const std::string& group = contact->Field(kFieldGroup);
	if (!group.empty())
		contact->groups = SplitGroupNames(group);
	// The display name may come from the path, so path must be set by now.
	contact->sortKey = collator.SortKey(contact->DisplayName());
}

void
ContactIndex::Fold(Contact* contact)
{
	std::string all;
	for (const std::string& field : contact->fields)
		AppendLine(&all, field);
	AppendLine(&all, FileNameOf(contact->path));
	contact->folded = TextFolding::Fold(std::move(all));
}

std::string
ContactIndex::FoldedText(const std::string& path, const IndexRecord& record)
{
	std::string all;
	// Goes in field order, not slot order, to give the same text as Fold; a missing value still
	// adds its newline.
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		size_t slot = FieldSlot(person_field(field));
		AppendLine(&all, slot < record.values.size() ? StoredView(record.values[slot]) : "");
	}
	AppendLine(&all, FileNameOf(path));
	return TextFolding::Fold(std::move(all));
}

status_t
ContactIndex::ReadUncheckedCache(
    const AttributeIndex& index, std::vector<IndexedFile>* files, int64* takenAt)
{
	return ReadUncheckedCache(index.CacheFile(), index.Attributes(), files, takenAt);
}

status_t
ContactIndex::ReadUncheckedCache(const std::string& cacheFile,
    const std::vector<std::string>& attributes, std::vector<IndexedFile>* files, int64* takenAt,
    DecodeThreads threads)
{
	if (cacheFile.empty())
		return B_ENTRY_NOT_FOUND;
	IndexSnapshot snapshot;
	status_t status = IndexStore::Load(cacheFile, &snapshot, threads);
	if (status != B_OK)
		return status;
	// The order counts too, since slots are positions. Checked before the outputs are touched, so
	// a failure leaves both as they were.
	if (snapshot.attributes != attributes)
		return B_BAD_DATA;
	*files = std::move(snapshot.files);
	*takenAt = snapshot.takenAt;
	return B_OK;
}

status_t
ContactIndex::ReadForQuery(
    AttributeIndexConfig config, std::vector<IndexedFile>* files, bigtime_t timeout)
{
	config.writeCache = false;
	// Someone waits for the answer: every core looks at files.
	config.threads = int32(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
	{
		// A valid cache answers after one check per file, without a walk
		// or a thread of the index's own.
		AttributeIndex index(config);
		if (index.ReadCheckedCache(files) == B_OK)
			return B_OK;
		// Whatever the failed read left must not mix with the walk's files.
		files->clear();
	}
	config.cacheFile.clear();
	AttributeIndex index(std::move(config));
	status_t status = index.Start();
	if (status != B_OK)
		return status;
	// The timeout bounds only this wait, not the cache check above.
	if (!index.WaitForState(IndexState::kComplete, timeout))
		return B_TIMED_OUT;
	return index.Files(files);
}
