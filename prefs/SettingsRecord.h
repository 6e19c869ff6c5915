// The five settings as the settings file stores them: one flattened message
// with "GUI Language", "attribute_names_from_mime", "icon_visible",
// "field_visibility" (14) and "previous" (10), in that order. This file
// holds the reading rules and fallbacks of each field; applying the values
// and the file itself belong to Preferences.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <app/Message.h>

constexpr int32 kFieldCount = 14;
constexpr int32 kPreviousCount = 10;

struct SettingsRecord {
	// Empty when the message has no "GUI Language" string.
	bool hasLanguage = false;
	std::string language;
	bool attributeNamesFromMime = false;
	// A message without "icon_visible" hides the icon panel; only a missing
	// file shows it.
	bool iconVisible = false;
	std::array<bool, kFieldCount> fieldVisibility = MakeAllVisible();
	// kPreviousCount archived colour sets, or none for the defaults. An
	// entry that is not a usable colour archive is an empty message.
	std::vector<BMessage> previous;

	static std::array<bool, kFieldCount> MakeAllVisible();
};

// Fills record from a settings message by the reading rules; whatever is
// missing or malformed keeps its fallback.
void ReadSettingsMessage(const BMessage& message, SettingsRecord* record);

// Unflattens bytes and reads them; a failure leaves record untouched.
status_t UnflattenSettings(const std::string& bytes, SettingsRecord* record);

// Adds the five fields in their order to an empty message (what code 0).
// record.previous must hold kPreviousCount archives.
status_t WriteSettingsMessage(const SettingsRecord& record, BMessage* message);

// True when archive has three int32 values of 0 to 255 under each of
// "red", "green" and "blue", as a colour set's archive has.
bool IsColourArchive(const BMessage& archive);
