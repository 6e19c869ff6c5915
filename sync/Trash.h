// Moves files to the user's freedesktop trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash; for a file on another filesystem, .Trash-UID in
// that filesystem's top folder): an info file naming the old path and the
// time is made first (its name taken without replacing any), then the file
// is renamed into files/ with its attributes. Nothing is copied or removed.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class Trash {
public:
	// The trash folder (with files/ and info/ inside).
	static std::string Folder();
	// The trash folder a file at path goes to.
	static std::string FolderFor(const std::string& path);
	// Where the file went, in trashed.
	static status_t Move(const std::string& path, std::string* trashed);
};
