// The path behind a reference or an entry, for the classes that open by path.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class BEntry;
struct entry_ref;

namespace EntryPath {

// B_BAD_VALUE for null; B_ENTRY_NOT_FOUND when the folder has gone.
status_t OfRef(const entry_ref* ref, std::string* path);
status_t OfEntry(const BEntry* entry, std::string* path);

} // namespace EntryPath
