// Writes contacts as vCards: a Person file's fields, UID and kept
// properties through VCardMapping, with its large icon as a PNG PHOTO when
// it keeps no PHOTO of its own. A file without UID is given one (written
// to the file, so the next export and a re-import know it again; a file
// that cannot be written keeps the new UID for this export only). Icons
// are encoded once per distinct picture.
#pragma once

#include <map>
#include <string>

#include <support/GraphicsDefs.h>

#include "vcard/ContactRecord.h"
#include "vcard/VCard.h"

class VCardExporter {
public:
	// palette: the 256 colours of the icons' indices.
	VCardExporter(VCardVersion version, const rgb_color* palette);

	// Appends the card of the Person file at path. problem, when set, is
	// a remark on a card still written (kept properties left out).
	status_t ExportFile(const std::string& path, std::string* out, std::string* problem);
	// Appends the card of a record with that large icon (1024 indices, or
	// empty for no PHOTO).
	void ExportRecord(const ContactRecord& record, const std::string& largeIcon, std::string* out,
	    std::string* problem = nullptr);

private:
	const std::string& IconPngOf(const std::string& largeIcon);

	VCardVersion fVersion;
	const rgb_color* fPalette;
	std::map<std::string, std::string> fPngs;
};
