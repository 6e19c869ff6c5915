// Moves Person files to the freedesktop trash of the home folder
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash), so that a file
// manager can put them back: the file goes to files/NAME and its
// info/NAME.trashinfo records where it was and when. The file's companion
// record goes with it. A file on another filesystem than the trash is
// refused rather than copied, since a copy could drop its attributes.
#pragma once

#include <ctime>
#include <string>

#include <support/SupportDefs.h>

class ContactTrash {
public:
	// Empty: the user's trash.
	explicit ContactTrash(const std::string& folder = std::string());

	static std::string DefaultFolder();
	const std::string& Folder() const { return fFolder; }

	// The file's new path in the trash on success; a clear sentence in
	// *error otherwise, and the file stays where it was.
	status_t Move(const std::string& path, std::string* trashedPath, std::string* error) const;

	// The .trashinfo text for a file that was at path (absolute).
	static std::string InfoText(const std::string& path, time_t when);
	// path with every byte outside the URI's unreserved set and "/" as %XX.
	static std::string Escape(const std::string& path);

private:
	int ReserveName(const std::string& name, std::string* chosen) const;

	std::string fFolder;
};
