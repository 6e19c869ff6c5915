// Where the user's folders lie: the home folder, the settings folder
// ($XDG_CONFIG_HOME, else ~/.config), the cache folder ($XDG_CACHE_HOME,
// else ~/.cache) and the state folder ($XDG_STATE_HOME, else
// ~/.local/state), for what should outlive a run but is no setting. XDG
// variables that are empty or not absolute are ignored, as the freedesktop
// rules ask; without $HOME the password database's home folder is used.
#pragma once

#include <sys/types.h>

#include <support/SupportDefs.h>

class BPath;
class BVolume;

enum directory_which {
	B_COMMON_SETTINGS_DIRECTORY = 2010,
	B_USER_DIRECTORY = 3000,
	B_USER_SETTINGS_DIRECTORY = 3001,
	B_USER_CACHE_DIRECTORY = 3002,
	B_USER_STATE_DIRECTORY = 3003,
};

// With create, a missing folder is made with its parents; settings, cache
// and state folders readable by the user alone. volume is accepted and
// ignored: all these folders belong to the user's volume.
status_t find_directory(
    directory_which which, BPath* path, bool create = false, BVolume* volume = nullptr);

// Makes path and every missing parent with mode; an existing folder is fine,
// an existing non-folder gives B_NOT_A_DIRECTORY.
status_t create_directory(const char* path, mode_t mode);
