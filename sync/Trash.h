// Moves files to the user's freedesktop trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash): an info file naming the old path and the time
// is made first (its name taken without replacing any), then the file is
// renamed into files/ with its attributes. A file on another filesystem
// than the trash stays where it is; nothing is copied or removed.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class Trash {
public:
	// The trash folder (with files/ and info/ inside).
	static std::string Folder();
	// Where the file went, in trashed.
	static status_t Move(const std::string& path, std::string* trashed);
};
