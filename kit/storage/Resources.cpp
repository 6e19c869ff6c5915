/*
 * Keeps resources in one vector sorted by type and id, and finds them by scanning it. AddResource
 * is where entries come in, until the table is made read-only; lookups hand out pointers into the
 * entries, which an insertion can invalidate. The application's table is reached through an atomic
 * pointer with an empty fallback. Tables have no lock of their own, so sharing one between threads
 * relies on it no longer changing.
 */
#include <algorithm>
#include <atomic>

#include <storage/Resources.h>

namespace {

// The store and load also order memory: a thread that sees the pointer sees the entries added
// before it was registered.
std::atomic<BResources*> sApplication { nullptr };

} // namespace

BResources*
BResources::Application()
{
	if (BResources* table = sApplication.load())
		return table;
	// Never destroyed, like the registered table: threads may look up
	// resources while static objects are torn down.
	static BResources* sEmpty = [] {
		// A local static is initialised once even when several threads come first together.
		// Read-only keeps callers from adding to this shared table.
		BResources* empty = new BResources;
		empty->SetReadOnly();
		return empty;
	}();
	return sEmpty;
}

void
BResources::SetApplication(BResources* table)
{
	// Takes no ownership, so the table must outlive its users; null brings back the empty
	// fallback.
	sApplication.store(table);
}

status_t
BResources::AddResource(type_code type, int32 id, const void* data, size_t length, const char* name)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (data == nullptr && length > 0)
		return B_BAD_VALUE;
	const char* safeName = name != nullptr ? name : "";
	// An empty name is exempt from the uniqueness check, so a type may hold several unnamed
	// resources; looking up "" finds the one with the lowest id.
	if (_Find(type, id) != nullptr || (safeName[0] != '\0' && _Find(type, safeName) != nullptr))
		return B_FILE_EXISTS;
	const uint8* bytes = static_cast<const uint8*>(data);
	Entry entry { type, id, safeName, std::vector<uint8>(bytes, bytes + length) };
	// Kept in (type, id) order, so enumeration by index is in id order.
	auto at = std::upper_bound(
	    fEntries.begin(), fEntries.end(), entry, [](const Entry& a, const Entry& b) {
		    // With ids 1 and 5 present for a type, id 3 goes in before 5. Equal keys cannot occur,
		    // as the check above refused them.
		    return a.type != b.type ? a.type < b.type : a.id < b.id;
	    });
	fEntries.insert(at, std::move(entry));
	return B_OK;
}

const BResources::Entry*
BResources::_Find(type_code type, int32 id) const
{
	for (const Entry& entry : fEntries) {
		if (entry.type == type && entry.id == id)
			return &entry;
	}
	return nullptr;
}

const BResources::Entry*
BResources::_Find(type_code type, const char* name) const
{
	// Comparing a std::string with a null pointer is undefined, so null is answered as not found.
	if (name == nullptr)
		return nullptr;
	for (const Entry& entry : fEntries) {
		if (entry.type == type && entry.name == name)
			return &entry;
	}
	return nullptr;
}

namespace {

// Empty data still gets a pointer that is not none, so callers can tell an
// empty resource from a missing one.
const void*
DataOf(const std::vector<uint8>& data)
{
	// Static, so the address stays valid after the return; the length reported with it is 0.
	static const uint8 sEmpty = 0;
	return data.empty() ? &sEmpty : data.data();
}

} // namespace

const void*
BResources::LoadResource(type_code type, int32 id, size_t* length) const
{
	const Entry* entry = _Find(type, id);
	// Set to 0 for a missing resource too, so only the returned pointer tells missing from empty.
	if (length != nullptr)
		*length = entry != nullptr ? entry->data.size() : 0;
	return entry != nullptr ? DataOf(entry->data) : nullptr;
}

const void*
BResources::LoadResource(type_code type, const char* name, size_t* length) const
{
	const Entry* entry = _Find(type, name);
	if (length != nullptr)
		*length = entry != nullptr ? entry->data.size() : 0;
	return entry != nullptr ? DataOf(entry->data) : nullptr;
}

bool
BResources::HasResource(type_code type, int32 id) const
{
	return _Find(type, id) != nullptr;
}

bool
BResources::HasResource(type_code type, const char* name) const
{
	return _Find(type, name) != nullptr;
}

bool
BResources::GetResourceInfo(type_code type, int32 id, const char** name, size_t* length) const
{
	const Entry* entry = _Find(type, id);
	// Unlike LoadResource, a miss leaves the output arguments untouched.
	if (entry == nullptr)
		return false;
	if (name != nullptr)
		*name = entry->name.c_str();
	if (length != nullptr)
		*length = entry->data.size();
	return true;
}

bool
BResources::GetResourceInfo(type_code type, const char* name, int32* id, size_t* length) const
{
	const Entry* entry = _Find(type, name);
	if (entry == nullptr)
		return false;
	if (id != nullptr)
		*id = entry->id;
	if (length != nullptr)
		*length = entry->data.size();
	return true;
}

bool
BResources::GetResourceInfo(
    int32 index, type_code* type, int32* id, const char** name, size_t* length) const
{
	// Negative values must be refused before the cast to size_t, which would make them huge.
	if (index < 0 || index >= CountResources())
		return false;
	const Entry& entry = fEntries[size_t(index)];
	if (type != nullptr)
		*type = entry.type;
	if (id != nullptr)
		*id = entry.id;
	if (name != nullptr)
		*name = entry.name.c_str();
	if (length != nullptr)
		*length = entry.data.size();
	return true;
}

int32
BResources::CountResources(type_code type) const
{
	// Counts one type, while the index taken by GetResourceInfo runs over all types, so this is no
	// bound for it.
	return int32(std::count_if(
	    fEntries.begin(), fEntries.end(), [type](const Entry& e) { return e.type == type; }));
}
