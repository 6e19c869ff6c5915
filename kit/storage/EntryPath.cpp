/*
 * Turns a reference, or an entry by way of its reference, into a path, refusing null before it is
 * dereferenced and passing on the first failure.
 */
#include <storage/Entry.h>
#include <storage/EntryPath.h>
#include <storage/EntryRef.h>

namespace EntryPath {

status_t
OfRef(const entry_ref* ref, std::string* path)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	return get_path_for_ref(*ref, path);
}

status_t
OfEntry(const BEntry* entry, std::string* path)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = entry->GetRef(&ref);
	return status == B_OK ? OfRef(&ref, path) : status;
}

} // namespace EntryPath
