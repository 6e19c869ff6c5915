/*
 * Codes the table of attribute types to and from bytes, holding only types that differ from what
 * the name implies. Unflatten passes each decoded entry through SetType, so a stored table ends up
 * under the same rule as later edits: one entry per name, none of the implied type. Flatten writes
 * out what is left, and TypeOf falls back to ImpliedType for a name without an entry.
 */
#include <algorithm>
#include <cstring>

#include <storage/AttributeTypeTable.h>

namespace {

constexpr size_t kTypeBytes = 4;

bool
StartsWith(const std::string& text, const char* prefix)
{
	return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

type_code
AttributeTypeTable::ImpliedType(const std::string& name)
{
	if (name == "BEOS:TYPE")
		return B_MIME_STRING_TYPE;
	if (name == "BEOS:L:STD_ICON")
		return B_LARGE_ICON_TYPE;
	if (name == "BEOS:M:STD_ICON")
		return B_MINI_ICON_TYPE;
	// Values set with standard tools under these names are text.
	if (StartsWith(name, "META:"))
		return B_STRING_TYPE;
	return B_RAW_TYPE;
}

status_t
AttributeTypeTable::Unflatten(const void* data, size_t size)
{
	fEntries.clear();
	const uint8* bytes = static_cast<const uint8*>(data);
	if (size == 0 || bytes == nullptr)
		return size == 0 ? B_OK : B_BAD_VALUE;
	if (bytes[0] != kVersion)
		return B_UNSUPPORTED_VERSION;
	size_t at = 1;
	while (at < size) {
		const void* end = std::memchr(bytes + at, '\0', size - at);
		if (end == nullptr)
			return B_BAD_DATA;
		size_t nameEnd = static_cast<const uint8*>(end) - bytes;
		// An empty name or a type cut short is damage. The bytes 01 41 00 00 00 01 02 pass: the
		// name ends at 2, 7 - 2 - 1 leaves just the 4 bytes needed, and the type is 0x102.
		if (nameEnd == at || size - nameEnd - 1 < kTypeBytes)
			return B_BAD_DATA;
		const uint8* code = bytes + nameEnd + 1;
		type_code type = (uint32(code[0]) << 24) | (uint32(code[1]) << 16) | (uint32(code[2]) << 8)
		    | uint32(code[3]);
		SetType(std::string(reinterpret_cast<const char*>(bytes + at), nameEnd - at), type);
		at = nameEnd + 1 + kTypeBytes;
	}
	return B_OK;
}

std::string
AttributeTypeTable::Flatten() const
{
	// An empty table gives no bytes at all, not a lone version byte; Unflatten reads that back as
	// empty with B_OK.
	if (fEntries.empty())
		return std::string();
	std::string bytes(1, char(kVersion));
	for (const auto& [name, type] : fEntries) {
		bytes += name;
		bytes += '\0';
		for (int shift = 24; shift >= 0; shift -= 8)
			bytes += char(uint8(type >> shift));
	}
	return bytes;
}

type_code
AttributeTypeTable::TypeOf(const std::string& name) const
{
	for (const auto& [entryName, type] : fEntries) {
		if (entryName == name)
			return type;
	}
	return ImpliedType(name);
}

bool
AttributeTypeTable::SetType(const std::string& name, type_code type)
{
	// Going back to the implied type is a change only if there was an entry to drop.
	if (type == ImpliedType(name))
		return Remove(name);
	for (auto& [entryName, entryType] : fEntries) {
		if (entryName != name)
			continue;
		if (entryType == type)
			return false;
		entryType = type;
		return true;
	}
	fEntries.emplace_back(name, type);
	return true;
}

bool
AttributeTypeTable::Remove(const std::string& name)
{
	auto found = std::find_if(fEntries.begin(), fEntries.end(),
	    [&name](const auto& entry) { return entry.first == name; });
	if (found == fEntries.end())
		return false;
	fEntries.erase(found);
	return true;
}
