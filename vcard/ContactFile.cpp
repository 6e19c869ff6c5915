/*
 * Converts contact records to and from a map of named attribute values, and reads such values from
 * disk. Attributes and FromAttributes work on the map alone and mirror each other; both take part
 * names from KeptPartName, so the numbering cannot drift apart. ReadAll fills the map that
 * FromAttributes takes, while ReadUid fetches a single value.
 */
#include "vcard/ContactFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include <storage/AttributeStore.h>
#include <storage/StorageIO.h>
#include <support/FileDescriptor.h>

namespace {

std::string
TextOf(const SidecarEntries& attributes, const std::string& name)
{
	auto found = attributes.find(name);
	if (found == attributes.end())
		return std::string();
	const std::string& bytes = found->second.bytes;
	// The length limit keeps a value stored without a NUL whole.
	return bytes.substr(0, strnlen(bytes.c_str(), bytes.size()));
}

} // namespace

std::string
ContactFile::KeptPartName(int32 part)
{
	return part <= 1 ? std::string(kKeptAttribute)
	                 : std::string(kKeptAttribute) + ":" + std::to_string(part);
}

SidecarEntries
ContactFile::Attributes(const ContactRecord& record)
{
	SidecarEntries attributes;
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const std::string& text = record.fields[size_t(index)];
		std::string stored = text.substr(0, strnlen(text.c_str(), text.size()));
		stored += '\0';
		attributes[kPersonAttributes[index]] = SidecarValue { B_STRING_TYPE, stored };
	}
	if (!record.uid.empty())
		attributes[kUidAttribute] = SidecarValue { B_RAW_TYPE, record.uid };
	// 150000 bytes become parts of 65536, 65536 and 18928; an empty text makes no part.
	for (size_t at = 0, part = 1; at < record.kept.size(); at += kPartBytes, part++) {
		attributes[KeptPartName(int32(part))]
		    = SidecarValue { B_RAW_TYPE, record.kept.substr(at, kPartBytes) };
	}
	return attributes;
}

ContactRecord
ContactFile::FromAttributes(const SidecarEntries& attributes)
{
	ContactRecord record;
	for (int32 index = 0; index < kPersonFieldCount; index++)
		record.fields[size_t(index)] = TextOf(attributes, kPersonAttributes[index]);
	auto uid = attributes.find(kUidAttribute);
	if (uid != attributes.end())
		record.uid = uid->second.bytes;
	// Stops at the first missing number, so a part after a gap is ignored.
	for (int32 part = 1;; part++) {
		auto kept = attributes.find(KeptPartName(part));
		if (kept == attributes.end())
			break;
		record.kept += kept->second.bytes;
	}
	return record;
}

status_t
ContactFile::ReadAll(const std::string& path, SidecarEntries* attributes)
{
	attributes->clear();
	// The sidecar is found by the file's own path, so a link is resolved.
	struct stat st;
	if (StorageIO::Lstat(path.c_str(), &st) != 0)
		return BStatusFromErrno(errno);
	char resolved[PATH_MAX];
	if (S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved) == nullptr)
		return BStatusFromErrno(errno);
	if (!S_ISLNK(st.st_mode))
		std::snprintf(resolved, sizeof(resolved), "%s", path.c_str());
	// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
	FileDescriptor fd(StorageIO::Open(resolved, O_RDONLY | O_NONBLOCK));
	if (!fd.IsValid())
		return BStatusFromErrno(errno);
	return AttributeStore::ReadAll(fd.Get(), resolved, attributes);
}

std::string
ContactFile::ReadUid(const std::string& path)
{
	std::string uid;
	// A failed read counts as having no UID; callers cannot tell the two apart.
	if (AttributeStore::ReadValue(path, kUidAttribute, &uid) != B_OK)
		uid.clear();
	return uid;
}
