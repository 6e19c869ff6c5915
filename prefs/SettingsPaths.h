// Where the settings file and the language folder lie: fixed names below
// the common settings folder.
#pragma once

#include <string>

#include <support/SupportDefs.h>

extern const char* const kSettingsFolderName;
extern const char* const kSettingsFileName;
extern const char* const kLanguageFolderName;

// The common settings folder, without creating it.
status_t CommonSettingsFolder(std::string* path);
// Its "People.zem" folder.
status_t PeopleSettingsFolder(std::string* path);
// "People.zem/People.zem_settings".
status_t SettingsFilePath(std::string* path);
// "People.zem/Languages".
status_t LanguageFolderPath(std::string* path);

// Creates the folder and its missing parents with the given permissions;
// an existing folder is left as it is.
status_t CreateFolder(const std::string& path, int permissions);
