// A reference to a directory entry: the device and inode of the folder, and
// the entry's name in it. Two references are equal when all three are.
#pragma once

#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

struct entry_ref {
	dev_t device = 0;
	ino_t directory = 0;
	std::string name;
	// Linux cannot open a folder by its inode, so a reference also remembers
	// the folder's absolute path; resolving checks that the path still leads
	// to the same device and inode. It takes no part in comparisons.
	std::string directoryPath;

	entry_ref() = default;
	entry_ref(dev_t dev, ino_t dir, const char* entryName)
	    : device(dev)
	    , directory(dir)
	    , name(entryName != nullptr ? entryName : "")
	{ }

	status_t set_name(const char* entryName)
	{
		name = entryName != nullptr ? entryName : "";
		return B_OK;
	}

	bool operator==(const entry_ref& o) const
	{
		return device == o.device && directory == o.directory && name == o.name;
	}
	bool operator!=(const entry_ref& o) const { return !(*this == o); }
};

// The reference of the entry at path (which need not exist, but its folder
// must). Relative paths are taken from the current folder.
status_t get_ref_for_path(const char* path, entry_ref* ref);

// The absolute path of a reference, after checking that its folder still
// has the recorded device and inode.
status_t get_path_for_ref(const entry_ref& ref, std::string* path);
