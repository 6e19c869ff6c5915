// Writes vCard 3.0 or 4.0: CRLF line ends, lines folded at 75 octets
// (never inside a UTF-8 character), parameter values quoted where they
// must be and RFC 6868 carets for what quotes cannot hold. A property is
// written as it is when its syntax is the card's; one of the other
// version is converted (binary values between ENCODING=b and data: URIs,
// TYPE=PREF and PREF=1, bare semicolons of text escaped for 3.0). What
// the properties say is the caller's; this type only writes them.
#pragma once

#include <string>
#include <string_view>

#include "vcard/VCard.h"

class VCardWriter {
public:
	// k30 or k40 (k21 writes 4.0).
	explicit VCardWriter(VCardVersion version);

	VCardVersion Version() const { return fVersion; }
	// BEGIN:VCARD and VERSION.
	void BeginCard();
	void Write(const VCardProperty& property, VCardVersion syntax);
	void EndCard();

	const std::string& Bytes() const { return fBytes; }
	std::string TakeBytes() { return std::move(fBytes); }

	// The property as one unfolded line, without a line end.
	static std::string Line(const VCardProperty& property);
	// Appends the line folded, each part ended by CRLF.
	static void AppendFolded(std::string* out, std::string_view line);
	// The property in the syntax of to.
	static VCardProperty Convert(const VCardProperty& property, VCardVersion from, VCardVersion to);

	static constexpr size_t kFoldOctets = 75;

private:
	VCardVersion fVersion;
	std::string fBytes;
};
