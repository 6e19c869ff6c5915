// Reads vCard 2.1, 3.0 and 4.0 from bytes: lines ended by CRLF, LF or CR,
// folded lines joined, quoted-printable soft breaks and 2.1 base64 blocks
// followed, parameters decoded (quotes, RFC 6868 carets), 2.1 cards
// brought into 4.0 syntax (see VCard). Every card is checked whole: one
// with a line it cannot read, bytes that are not UTF-8 (2.1 may name
// another CHARSET), no VERSION or no END:VCARD comes back as a problem
// naming the line, and the cards after it are read as usual. It keeps no
// state and touches no files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcard/VCard.h"

// A card, or what kept one (or text outside any card) from being read.
struct VCardReadItem {
	bool ok = false;
	VCard card;
	// Of BEGIN:VCARD (or of the stray text).
	int32 line = 0;
	// Where the problem is and what it is, when not ok.
	int32 problemLine = 0;
	std::string problem;
};

class VCardReader {
public:
	static constexpr size_t kMaxFileBytes = size_t(64) << 20;
	// One content line, its folded parts joined.
	static constexpr size_t kMaxLineBytes = size_t(4) << 20;
	static constexpr size_t kMaxCardBytes = size_t(8) << 20;
	static constexpr int32 kMaxCards = 100000;

	// Items in the order of the bytes. Past kMaxCards the last item says so
	// and the rest is not read; bytes over kMaxFileBytes are refused whole.
	static std::vector<VCardReadItem> Read(std::string_view bytes);

	// One content line, unfolded, of a card of that version (2.1 values
	// are not converted here). False with the reason when it is malformed.
	static bool ParseLine(
	    std::string_view line, VCardVersion version, VCardProperty* property, std::string* problem);
};
