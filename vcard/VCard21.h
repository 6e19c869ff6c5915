// Brings a property of a 2.1 card into 4.0 syntax: quoted-printable
// decoded, the CHARSET's bytes made UTF-8 (without one they must be UTF-8
// already), the value escaped as 4.0 text (2.1 escapes only ";"), bare
// encodings and value types named, TYPE=PREF made PREF=1 and BASE64 data
// made a data: URI whose media type comes from the format type (JPEG,
// GIF, ...). ENCODING and CHARSET are gone afterwards.
#pragma once

#include <string>

#include "vcard/VCard.h"

namespace VCard21 {

// False with the reason when the value cannot be decoded.
bool ToSyntax40(VCardProperty* property, std::string* problem);

} // namespace VCard21
