/*
 * Converts between a settings message and a SettingsRecord, using the same field names both ways.
 * Reading judges each field by itself, so a damaged one costs only its own value, while writing
 * stops at the first error. UnflattenSettings parses the bytes into a message before it touches
 * the record, then hands over to ReadSettingsMessage.
 */
#include "prefs/SettingsRecord.h"

namespace {

const char* const kLanguageField = "GUI Language";
const char* const kMimeNamesField = "attribute_names_from_mime";
const char* const kIconVisibleField = "icon_visible";
const char* const kFieldVisibilityField = "field_visibility";
const char* const kPreviousField = "previous";

// Type and count must both match, so a list of 13 visibility flags is ignored as a whole instead
// of being applied in part.
bool
HasExactly(const BMessage& message, const char* name, type_code type, int32 count)
{
	type_code found = 0;
	int32 foundCount = 0;
	return message.GetInfo(name, &found, &foundCount) == B_OK && found == type
	    && foundCount == count;
}

void
ReadFieldVisibility(const BMessage& message, SettingsRecord* record)
{
	if (!HasExactly(message, kFieldVisibilityField, B_BOOL_TYPE, kFieldCount))
		return;
	for (int32 i = 0; i < kFieldCount; i++) {
		bool visible = true;
		message.FindBool(kFieldVisibilityField, i, &visible);
		record->fieldVisibility[i] = visible;
	}
}

void
ReadPrevious(const BMessage& message, SettingsRecord* record)
{
	if (!HasExactly(message, kPreviousField, B_MESSAGE_TYPE, kPreviousCount))
		return;
	// Filling the list with empty messages first keeps each archive at its own index: if entry 4
	// is unusable, it stays empty and entry 5 does not move up.
	record->previous.assign(kPreviousCount, BMessage());
	for (int32 i = 0; i < kPreviousCount; i++) {
		BMessage archive;
		if (message.FindMessage(kPreviousField, i, &archive) == B_OK && IsColourArchive(archive))
			record->previous[i] = archive;
	}
}

bool
IsComponentField(const BMessage& archive, const char* name)
{
	if (!HasExactly(archive, name, B_INT32_TYPE, 3))
		return false;
	for (int32 i = 0; i < 3; i++) {
		int32 value = -1;
		if (archive.FindInt32(name, i, &value) != B_OK || value < 0 || value > 255)
			return false;
	}
	return true;
}

} // namespace

std::array<bool, kFieldCount>
SettingsRecord::MakeAllVisible()
{
	std::array<bool, kFieldCount> all;
	all.fill(true);
	return all;
}

bool
IsColourArchive(const BMessage& archive)
{
	return IsComponentField(archive, "red") && IsComponentField(archive, "green")
	    && IsComponentField(archive, "blue");
}

void
ReadSettingsMessage(const BMessage& message, SettingsRecord* record)
{
	const char* language = nullptr;
	record->hasLanguage
	    = message.FindString(kLanguageField, &language) == B_OK && language != nullptr;
	record->language = record->hasLanguage ? language : "";
	record->attributeNamesFromMime = message.GetBool(kMimeNamesField, false);
	record->iconVisible = message.GetBool(kIconVisibleField, false);
	// These two leave the record as it is when their field is malformed, so the fallbacks hold
	// only if the caller passes a fresh record.
	ReadFieldVisibility(message, record);
	ReadPrevious(message, record);
}

status_t
UnflattenSettings(const std::string& bytes, SettingsRecord* record)
{
	BMessage message;
	status_t status = message.Unflatten(bytes);
	if (status != B_OK)
		return status;
	ReadSettingsMessage(message, record);
	return B_OK;
}

status_t
WriteSettingsMessage(const SettingsRecord& record, BMessage* message)
{
	// Checked before anything is added, so a refused message stays unchanged. A record read
	// without a usable "previous" field has an empty list and is refused here until the caller
	// fills it.
	if (record.previous.size() != size_t(kPreviousCount))
		return B_BAD_VALUE;
	status_t status = message->AddString(kLanguageField, record.language);
	if (status == B_OK)
		status = message->AddBool(kMimeNamesField, record.attributeNamesFromMime);
	if (status == B_OK)
		status = message->AddBool(kIconVisibleField, record.iconVisible);
	// Repeated adds under one name form a list in index order, which is how reading finds them
	// again.
	for (int32 i = 0; status == B_OK && i < kFieldCount; i++)
		status = message->AddBool(kFieldVisibilityField, record.fieldVisibility[i]);
	for (int32 i = 0; status == B_OK && i < kPreviousCount; i++)
		status = message->AddMessage(kPreviousField, &record.previous[i]);
	return status;
}
