#include "prefs/AttributeRecord.h"

#include <string_view>

#include <app/Message.h>
#include <support/InstalledFile.h>

#include "prefs/FileAccess.h"

const char* const kAttributeRecordName = "application-x-person.attributes";

namespace {

// A record is a few hundred bytes; anything far larger is not ours.
constexpr size_t kMaxRecordSize = 1 << 20;

void
AddRecordLine(std::string_view line, BMessage* names)
{
	if (!line.empty() && line.back() == '\r')
		line.remove_suffix(1);
	if (line.empty() || line.front() == '#')
		return;
	size_t tab = line.find('\t');
	if (tab == 0 || tab == std::string_view::npos)
		return;
	std::string name(line.substr(0, tab));
	// The name is handed on as a C string, which a NUL would cut short into
	// another name; such a line is damaged. (A NUL in the public name is
	// refused by AddString.)
	if (name.find('\0') != std::string::npos)
		return;
	names->AddString(name.c_str(), std::string(line.substr(tab + 1)));
}

} // namespace

std::string
FindAttributeRecord()
{
	return InstalledFile::Find(std::string(ZEM_INSTALL_DATADIR) + "/people-zem",
	    std::string(ZEM_INSTALL_FULL_DATADIR) + "/people-zem", kAttributeRecordName);
}

void
ParseAttributeRecord(const std::string& bytes, BMessage* names)
{
	std::string_view rest(bytes);
	while (!rest.empty()) {
		size_t end = rest.find('\n');
		AddRecordLine(rest.substr(0, end), names);
		if (end == std::string_view::npos)
			break;
		rest.remove_prefix(end + 1);
	}
}

status_t
ReadAttributeRecord(const char* path, BMessage* names)
{
	std::string bytes;
	status_t status = ReadRegularFile(path, kMaxRecordSize, &bytes);
	if (status == B_OK)
		ParseAttributeRecord(bytes, names);
	return status;
}
