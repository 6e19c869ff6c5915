/*
 * Builds the bytes of one or more cards in memory, in a single version fixed at construction. The
 * caller goes through BeginCard, Write for each property and EndCard in that order, each appending
 * to fBytes; nothing checks the order. Write converts a property only when its syntax differs from
 * the card's, then Line makes one long line of it and AppendFolded cuts that into parts. The
 * conversions take the property by value, so the caller's copy is never changed.
 */
#include "vcard/VCardWriter.h"

#include <algorithm>

#include "vcard/VCardText.h"

namespace {

// Text properties whose whole value is one text (or a list of texts), so a
// bare semicolon in 4.0 must be escaped for 3.0.
const char* const kTextProperties[]
    = { "FN", "NICKNAME", "NOTE", "TITLE", "ROLE", "CATEGORIES", "EMAIL", "LABEL" };

// N, ADR and ORG are not in the table: their bare semicolons separate components and must stay
// unescaped.
bool
IsTextProperty(const VCardProperty& property)
{
	for (const char* name : kTextProperties) {
		if (property.Is(name))
			return true;
	}
	return false;
}

// Bytes of the form 10xxxxxx continue a UTF-8 character, so a fold must not come before one.
bool
IsContinuation(char byte)
{
	return (uint8_t(byte) & 0xc0) == 0x80;
}

// Quotes protect ':', ';' and ',', which would otherwise end the value. A quote, a line feed and
// the caret itself are written as caret pairs, inside quotes or not; carriage returns are dropped.
void
AppendParameterValue(std::string* line, const std::string& value)
{
	bool quote = value.find_first_of(":;,") != std::string::npos;
	if (quote)
		*line += '"';
	for (char c : value) {
		if (c == '^')
			*line += "^^";
		else if (c == '\n')
			*line += "^n";
		else if (c == '"')
			*line += "^'";
		else if (c != '\r')
			*line += c;
	}
	if (quote)
		*line += '"';
}

// A data: URI with base64 data; its media type and data, or false.
bool
SplitDataUri(const std::string& value, std::string* media, std::string* data)
{
	// 12 is "data:" (5) plus ";base64" (7), the least that can stand before the comma. In
	// "data:image/jpeg;base64,AAAA" the comma is at 22, so the media type is the 10 characters
	// from 5. It may be empty.
	size_t comma = value.find(',');
	if (value.compare(0, 5, "data:") != 0 || comma == std::string::npos || comma < 12
	    || value.compare(comma - 7, 7, ";base64") != 0)
		return false;
	*media = value.substr(5, comma - 12);
	*data = value.substr(comma + 1);
	return true;
}

VCardProperty
To40(VCardProperty property)
{
	std::string encoding = property.TakeEveryParameter("ENCODING");
	bool base64 = VCardNameEquals(encoding, "b") || VCardNameEquals(encoding, "BASE64");
	if (base64 && property.HoldsMedia()) {
		std::string bytes;
		VCardText::DecodeBase64(property.value, &bytes);
		property.value
		    = "data:" + property.TakeFormatType() + ";base64," + VCardText::EncodeBase64(bytes);
	} else if (!encoding.empty()) {
		// An encoding that led to no data: URI is put back, so the property doesn't lose it.
		property.parameters.push_back(VCardParameter { "ENCODING", { encoding } });
	}
	bool preferred = false;
	for (VCardParameter& parameter : property.parameters) {
		if (!VCardNameEquals(parameter.name, "TYPE"))
			continue;
		auto pref = std::find_if(parameter.values.begin(), parameter.values.end(),
		    [](const std::string& value) { return VCardNameEquals(value, "PREF"); });
		if (pref != parameter.values.end()) {
			parameter.values.erase(pref);
			preferred = true;
		}
	}
	// Taking PREF out can leave a TYPE without values, which would be written as a bare "TYPE=".
	// TYPE=PREF alone becomes PREF=1, and TYPE=HOME,PREF becomes TYPE=HOME with PREF=1.
	auto empty = std::remove_if(property.parameters.begin(), property.parameters.end(),
	    [](const VCardParameter& parameter) { return parameter.values.empty(); });
	property.parameters.erase(empty, property.parameters.end());
	if (preferred)
		property.parameters.push_back(VCardParameter { "PREF", { "1" } });
	return property;
}

VCardProperty
To30(VCardProperty property)
{
	std::string media;
	std::string data;
	std::string bytes;
	// The decoding only proves that the data is base64; the bytes are not used and the text is
	// moved over as it stands. When it fails, the value stays a data: URI.
	if (property.HoldsMedia() && SplitDataUri(property.value, &media, &data)
	    && VCardText::DecodeBase64(data, &bytes)) {
		property.TakeEveryParameter("VALUE");
		property.TakeEveryParameter("ENCODING");
		property.parameters.push_back(VCardParameter { "ENCODING", { "b" } });
		if (!media.empty())
			property.AddType(VCardText::FormatForMedia(media));
		property.value = data;
	}
	const VCardParameter* pref = property.Parameter("PREF");
	// Only PREF=1 has a counterpart in TYPE=pref; other ranks stay as a PREF parameter.
	if (pref != nullptr && pref->values.size() == 1 && pref->values[0] == "1") {
		property.TakeParameter("PREF");
		property.AddType("pref");
	}
	if (IsTextProperty(property))
		property.value = VCardText::EscapeBareSemicolons(property.value);
	return property;
}

} // namespace

VCardWriter::VCardWriter(VCardVersion version)
    : fVersion(version == VCardVersion::k30 ? VCardVersion::k30 : VCardVersion::k40)
{ }

void
VCardWriter::BeginCard()
{
	fBytes += "BEGIN:VCARD\r\n";
	fBytes += fVersion == VCardVersion::k30 ? "VERSION:3.0\r\n" : "VERSION:4.0\r\n";
}

void
VCardWriter::Write(const VCardProperty& property, VCardVersion syntax)
{
	// Properties of 2.1 cards have already been brought into 4.0 syntax, so they are written to a
	// 4.0 card unconverted.
	if (syntax == VCardVersion::k21)
		syntax = VCardVersion::k40;
	if (syntax == fVersion)
		AppendFolded(&fBytes, Line(property));
	else
		AppendFolded(&fBytes, Line(Convert(property, syntax, fVersion)));
}

void
VCardWriter::EndCard()
{
	fBytes += "END:VCARD\r\n";
}

std::string
VCardWriter::Line(const VCardProperty& property)
{
	std::string line;
	line.reserve(property.name.size() + property.value.size() + 16);
	if (!property.group.empty())
		line += property.group + ".";
	line += property.name;
	for (const VCardParameter& parameter : property.parameters) {
		line += ';';
		line += parameter.name;
		line += '=';
		for (size_t index = 0; index < parameter.values.size(); index++) {
			if (index > 0)
				line += ',';
			AppendParameterValue(&line, parameter.values[index]);
		}
	}
	line += ':';
	// A line break would end the line; a value never holds one as it is.
	// Copied in runs between breaks: a PHOTO is kilobytes without one.
	std::string_view value = property.value;
	for (;;) {
		size_t at = value.find_first_of("\r\n");
		line.append(value.substr(0, at));
		if (at == std::string_view::npos)
			break;
		// A CRLF counts as one break and gives a single "\n" escape; a lone CR or LF gives one
		// too.
		bool pair = value[at] == '\r' && at + 1 < value.size() && value[at + 1] == '\n';
		line += "\\n";
		value.remove_prefix(at + (pair ? 2 : 1));
	}
	return line;
}

// Counts octets, not characters, and leaves the CRLF out of the count. 200 ASCII octets give parts
// of 75, 74 and 51; with their leading blanks the last two lines are 75 and 52 long.
void
VCardWriter::AppendFolded(std::string* out, std::string_view line)
{
	size_t limit = kFoldOctets;
	while (line.size() > limit) {
		size_t cut = limit;
		// line[cut] is the first byte of the next part, and it exists because the line is longer
		// than limit. Moving back while it is a continuation keeps the character whole; stopping
		// at 1 makes sure each round takes something off the line, even if the bytes are not
		// UTF-8.
		while (cut > 1 && IsContinuation(line[cut]))
			cut--;
		out->append(line.substr(0, cut));
		out->append("\r\n ");
		line.remove_prefix(cut);
		// The blank that begins a continuation counts.
		limit = kFoldOctets - 1;
	}
	out->append(line);
	out->append("\r\n");
}

VCardProperty
VCardWriter::Convert(const VCardProperty& property, VCardVersion from, VCardVersion to)
{
	if (from == VCardVersion::k21)
		from = VCardVersion::k40;
	if (from == to)
		return property;
	return to == VCardVersion::k40 ? To40(property) : To30(property);
}
