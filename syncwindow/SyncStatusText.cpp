/*
 * Chooses the sync status line: an error first, then "never" for time 0, then the local time of
 * the last sync.
 */
#include "syncwindow/SyncStatusText.h"

#include <app/Message.h>

#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"

std::string
SyncStatusText::Describe(time_t lastSynced, const std::string& error)
{
	if (!error.empty())
		return FormatTemplate(gPrefs->GetText("Sync Failed", false), error.c_str());
	if (lastSynced == 0)
		return gPrefs->GetText("Sync Never", false);
	char text[32];
	struct tm local;
	localtime_r(&lastSynced, &local);
	strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
	return FormatTemplate(gPrefs->GetText("Sync Last", false), text);
}

std::string
SyncStatusText::Describe(const BMessage& status)
{
	// Stays 0 when the message has no "when", which reads as never synced.
	int64 when = 0;
	status.FindInt64("when", &when);
	return Describe(time_t(when), status.GetString("error", ""));
}
