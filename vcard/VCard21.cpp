/*
 * Rewrites one vCard 2.1 property in place so that its parameters and value follow 4.0 syntax.
 * ToSyntax40 first sorts bare parameter values under proper names, then takes out ENCODING and
 * CHARSET, which decide how the value is decoded. Base64 data becomes a data: URI; other values go
 * from bytes to UTF-8 text and then through EscapeAs40. A failure after the first check leaves the
 * parameters already changed, so the property should not be used then.
 */
#include "vcard/VCard21.h"

#include <algorithm>
#include <iterator>

#include "vcard/VCardText.h"

namespace {

const char* const kEncodings[] = { "QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT" };
const char* const kValueTypes[] = { "INLINE", "URL", "CONTENT-ID", "CID" };

bool
IsOneOf(const std::string& value, const char* const* names, size_t count)
{
	return std::any_of(
	    names, names + count, [&value](const char* name) { return VCardNameEquals(value, name); });
}

// Bare values that are encodings or value types get their own parameter
// names; a TYPE left without values goes.
void
NameBareValues(VCardProperty* property)
{
	// The list is rebuilt in order, with renamed values placed ahead of what is left of their
	// TYPE. TYPE=HOME,PREF,BASE64 becomes PREF=1, ENCODING=BASE64, TYPE=HOME.
	std::vector<VCardParameter> named;
	for (VCardParameter& parameter : property->parameters) {
		if (!VCardNameEquals(parameter.name, "TYPE")) {
			named.push_back(std::move(parameter));
			continue;
		}
		VCardParameter types { parameter.name, {} };
		for (std::string& value : parameter.values) {
			if (IsOneOf(value, kEncodings, std::size(kEncodings)))
				named.push_back(VCardParameter { "ENCODING", { value } });
			else if (IsOneOf(value, kValueTypes, std::size(kValueTypes)))
				named.push_back(VCardParameter { "VALUE", { value } });
			else if (VCardNameEquals(value, "PREF"))
				named.push_back(VCardParameter { "PREF", { "1" } });
			else
				types.values.push_back(std::move(value));
		}
		if (!types.values.empty())
			named.push_back(std::move(types));
	}
	property->parameters = std::move(named);
}

// 2.1 escapes only ";" (with a backslash); everything else is literal.
std::string
EscapeAs40(std::string_view text)
{
	std::string raw;
	raw.reserve(text.size());
	for (size_t at = 0; at < text.size(); at++) {
		char c = text[at];
		// An escaped semicolon is already right for 4.0 and is copied as a pair; doubling its
		// backslash would turn the semicolon into a separator. So a\;b,c\d becomes a\;b\,c\\d, and
		// a bare semicolon stays a separator.
		if (c == '\\' && at + 1 < text.size() && text[at + 1] == ';') {
			raw += "\\;";
			at++;
		} else if (c == '\\' || c == ',') {
			raw += '\\';
			raw += c;
		} else if (c == '\r' || c == '\n') {
			// CR LF is one line break, so its LF is skipped and a single \n escape is written.
			if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
				at++;
			raw += "\\n";
		} else {
			raw += c;
		}
	}
	return raw;
}

bool
DecodeText(
    const std::string& bytes, const std::string& charset, std::string* text, std::string* problem)
{
	if (charset.empty()) {
		if (VCardText::IsValidUtf8(bytes)) {
			*text = bytes;
			return true;
		}
		*problem = "the value is not UTF-8 and names no CHARSET";
		return false;
	}
	// Each Latin-1 byte has a code point, so this conversion has no failure case.
	if (VCardNameEquals(charset, "ISO-8859-1") || VCardNameEquals(charset, "LATIN1")) {
		*text = VCardText::Latin1ToUtf8(bytes);
		return true;
	}
	if (VCardText::ToUtf8(bytes, charset, text))
		return true;
	*problem = "the value is not in its CHARSET " + charset;
	return false;
}

} // namespace

namespace VCard21 {

bool
ToSyntax40(VCardProperty* property, std::string* problem)
{
	// Checked before anything is modified, so this failure leaves the property as it was.
	for (const VCardParameter& parameter : property->parameters) {
		for (const std::string& value : parameter.values) {
			if (!VCardText::IsValidUtf8(value)) {
				*problem = "a parameter of " + property->name + " is not UTF-8";
				return false;
			}
		}
	}
	// This has to precede the Take calls: a bare BASE64 is found as ENCODING only once it has been
	// moved there.
	NameBareValues(property);
	// Repeated, the first counts; none may stay behind in 4.0.
	std::string encoding = property->TakeEveryParameter("ENCODING");
	std::string charset = property->TakeEveryParameter("CHARSET");
	// B is accepted beside the listed encodings and is treated as BASE64 below.
	if (!encoding.empty() && !IsOneOf(encoding, kEncodings, std::size(kEncodings))
	    && !VCardNameEquals(encoding, "B")) {
		*problem = "unknown ENCODING " + encoding + " of " + property->name;
		return false;
	}
	if (VCardNameEquals(encoding, "BASE64") || VCardNameEquals(encoding, "B")) {
		std::string bytes;
		if (!VCardText::DecodeBase64(property->value, &bytes)) {
			*problem = "the base64 value of " + property->name + " cannot be decoded";
			return false;
		}
		// TakeFormatType also removes the format from TYPE. With JPEG among the types the URI
		// names its media type; with no format it starts "data:;base64,".
		property->value
		    = "data:" + property->TakeFormatType() + ";base64," + VCardText::EncodeBase64(bytes);
		return true;
	}
	// With 8BIT, 7BIT or no encoding the value's bytes are used as they stand.
	std::string bytes = property->value;
	if (VCardNameEquals(encoding, "QUOTED-PRINTABLE")
	    && !VCardText::DecodeQuotedPrintable(property->value, &bytes)) {
		*problem = "the quoted-printable value of " + property->name + " cannot be decoded";
		return false;
	}
	std::string text;
	if (!DecodeText(bytes, charset, &text, problem))
		return false;
	property->value = EscapeAs40(text);
	return true;
}

} // namespace VCard21
