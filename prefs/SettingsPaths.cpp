/*
 * Builds every path by appending fixed names to the folder that find_directory reports, so asking
 * for a path creates nothing on disk. The public path functions share one joining helper; a caller
 * that needs the folder itself passes the result to CreateFolder.
 */
#include "prefs/SettingsPaths.h"

#include <initializer_list>

#include <storage/FindDirectory.h>
#include <storage/Path.h>

const char* const kSettingsFolderName = "People.zem";
const char* const kSettingsFileName = "People.zem_settings";
const char* const kLanguageFolderName = "Languages";

status_t
CommonSettingsFolder(std::string* path)
{
	BPath folder;
	status_t status = find_directory(B_COMMON_SETTINGS_DIRECTORY, &folder, false);
	if (status != B_OK)
		return status;
	*path = folder.Path();
	return B_OK;
}

namespace {

// The common settings folder joined with parts, in order.
status_t
BelowSettings(std::initializer_list<const char*> parts, std::string* path)
{
	// On failure *path keeps what the caller had in it, since it is assigned only after a
	// successful lookup.
	status_t status = CommonSettingsFolder(path);
	if (status != B_OK)
		return status;
	for (const char* part : parts)
		*path += std::string("/") + part;
	return B_OK;
}

} // namespace

status_t
PeopleSettingsFolder(std::string* path)
{
	return BelowSettings({ kSettingsFolderName }, path);
}

status_t
SettingsFilePath(std::string* path)
{
	return BelowSettings({ kSettingsFolderName, kSettingsFileName }, path);
}

status_t
LanguageFolderPath(std::string* path)
{
	return BelowSettings({ kSettingsFolderName, kLanguageFolderName }, path);
}

status_t
CreateFolder(const std::string& path, int permissions)
{
	return create_directory(path.c_str(), mode_t(permissions));
}
