// The codings inside vCard text: backslash escapes of values, the parts of
// structured and list values, quoted-printable, base64, UTF-8 checks and
// the character sets of 2.1 cards. Pure functions over bytes; what a
// property means is VCardMapping's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcard/VCard.h"

namespace VCardText {

// Where an escaped text goes: the whole value of a one-text property, one
// item of a list (CATEGORIES, NICKNAME) or one component of a structured
// value (N, ADR, ORG).
enum class Place { kWhole, kListItem, kComponent };

bool IsValidUtf8(std::string_view bytes);
std::string Latin1ToUtf8(std::string_view bytes);
// Bytes in the named character set as UTF-8; false when the set is unknown
// or the bytes are not of it.
bool ToUtf8(std::string_view bytes, const std::string& charset, std::string* utf8);

// Soft line breaks ("=" at a line's end) are dropped; false for a "="
// without two hex digits after it.
bool DecodeQuotedPrintable(std::string_view text, std::string* bytes);
// Blanks and line breaks are skipped; false for any other stray character
// or bad padding.
bool DecodeBase64(std::string_view text, std::string* bytes);
std::string EncodeBase64(std::string_view bytes);

// The text of an escaped value: \n and \N a line break, \\ \, \; and \:
// the character, any other backslash pair its second character.
std::string Unescape(std::string_view raw);
std::string Escape(std::string_view text, VCardVersion syntax, Place place);
// The raw pieces between unescaped separators, escapes left in.
std::vector<std::string> Split(std::string_view raw, char separator);
std::string Join(const std::vector<std::string>& pieces, char separator);
// The media type of a format name of 2.1 and 3.0 (JPEG -> image/jpeg);
// a media type is its own. Empty for any other word.
std::string MediaForFormat(const std::string& format);
// The 3.0 format name of a media type (image/jpeg -> JPEG).
std::string FormatForMedia(const std::string& media);

// Escapes every ';' that is not escaped yet (4.0 text going to 3.0).
std::string EscapeBareSemicolons(std::string_view raw);

} // namespace VCardText
