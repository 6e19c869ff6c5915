// The language folder as a list of names. Which folder it is, and what the
// names mean, belong to Preferences.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

// True when name can be joined to a folder path without leaving it: not
// empty, not "." or "..", and without "/".
bool IsPlainFileName(const char* name);

// The names of every entry in the folder except "." and "..", in the order
// the folder gives them, whatever their kind. Fails when the folder cannot
// be opened as a directory.
status_t ListFolderEntries(const char* folder, std::vector<std::string>* names);

// True when path can be opened as a directory.
bool IsReadableFolder(const char* path);
