/*
 * Turns Person files or ready records into vCard text appended to the caller's string. ExportFile
 * reads the attributes, makes sure there is a UID and passes the large icon to ExportRecord, which
 * has the card written. When the attributes cannot be read, nothing is appended.
 */
#include "vcard/VCardExporter.h"

#include <storage/Node.h>

#include "vcard/ContactFile.h"
#include "vcard/IconPng.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardWriter.h"

VCardExporter::VCardExporter(VCardVersion version, const rgb_color* palette)
    : fVersion(version)
    , fPalette(palette)
{ }

const std::string&
VCardExporter::IconPngOf(const std::string& largeIcon)
{
	auto found = fPngs.find(largeIcon);
	// A failed encoding is cached as an empty string and not tried again. References into a
	// std::map survive later insertions, so the returned one lasts as long as the exporter.
	if (found == fPngs.end())
		found = fPngs.emplace(largeIcon, IconPng::Encode(largeIcon, fPalette)).first;
	return found->second;
}

void
VCardExporter::ExportRecord(const ContactRecord& record, const std::string& largeIcon,
    std::string* out, std::string* problem)
{
	VCardWriter writer(fVersion);
	std::string png = largeIcon.empty() ? std::string() : IconPngOf(largeIcon);
	VCardMapping::WriteCard(record, png, &writer, problem);
	out->append(writer.Bytes());
}

status_t
VCardExporter::ExportFile(const std::string& path, std::string* out, std::string* problem)
{
	SidecarEntries attributes;
	status_t status = ContactFile::ReadAll(path, &attributes);
	if (status != B_OK)
		return status;
	ContactRecord record = ContactFile::FromAttributes(attributes);
	if (record.uid.empty()) {
		record.uid = VCardMapping::NewUid();
		BNode node(path.c_str());
		// The outcome of the write is not checked, as the card carries the new UID either way.
		if (node.InitCheck() == B_OK)
			node.WriteAttr(
			    ContactFile::kUidAttribute, B_RAW_TYPE, 0, record.uid.data(), record.uid.size());
	}
	auto icon = attributes.find(ContactFile::kLargeIconAttribute);
	std::string largeIcon = icon != attributes.end() ? icon->second.bytes : std::string();
	ExportRecord(record, largeIcon, out, problem);
	return B_OK;
}
