/*
 * Turns vCard value text into plain text or bytes and back, and maps format names to media types.
 * The functions share only constant tables and report failure by their return value, and output
 * already written before a failure stays in the target string. Structured and list values depend
 * on order: Split works on raw text and leaves escapes in, so pieces are unescaped after the
 * split, and pieces are escaped before Join puts separators between them.
 */
#include "vcard/VCardText.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char kBase64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int
HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Takes both the standard alphabet and the URL one, so '+' and '-' are both 62, '/' and '_' both
// 63. EncodeBase64 writes only the standard one. '=' gives -1, so DecodeBase64 has to handle
// padding before it calls this.
int
Base64Value(char c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+' || c == '-')
		return 62;
	if (c == '/' || c == '_')
		return 63;
	return -1;
}

struct Format {
	const char* name;
	const char* media;
};

// The first of a media type is the name it is written with.
const Format kFormats[] = {
	{ "JPEG", "image/jpeg" },
	{ "JPG", "image/jpeg" },
	{ "GIF", "image/gif" },
	{ "PNG", "image/png" },
	{ "BMP", "image/bmp" },
	{ "TIFF", "image/tiff" },
	{ "WAVE", "audio/wav" },
	{ "PCM", "audio/basic" },
	{ "AIFF", "audio/aiff" },
	{ "MPEG", "video/mpeg" },
	{ "QTIME", "video/quicktime" },
	{ "PGP", "application/pgp-keys" },
	{ "PDF", "application/pdf" },
};

bool
IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Closes the conversion descriptor when it goes out of scope.
class Converter {
public:
	// iconv_open takes the target set first, then the source. An unknown source set makes it fail,
	// so Valid() must be checked before Handle() is used.
	explicit Converter(const std::string& from)
	    : fHandle(iconv_open("UTF-8", from.c_str()))
	{ }
	~Converter()
	{
		if (Valid())
			iconv_close(fHandle);
	}
	// A copy would close the same descriptor a second time.
	Converter(const Converter&) = delete;
	Converter& operator=(const Converter&) = delete;
	// iconv_open reports failure as this value.
	// NOLINTNEXTLINE(performance-no-int-to-ptr)
	bool Valid() const { return fHandle != iconv_t(-1); }
	iconv_t Handle() const { return fHandle; }

private:
	iconv_t fHandle;
};

} // namespace

namespace VCardText {

bool
IsValidUtf8(std::string_view bytes)
{
	size_t at = 0;
	while (at < bytes.size()) {
		uint8_t lead = uint8_t(bytes[at]);
		// The ranges leave out lead bytes that can't begin a character: 0x80 to 0xbf are
		// continuations, 0xc0 and 0xc1 could only begin overlong forms, and 0xf5 and up lie past
		// U+10FFFF. Length 0 marks these.
		size_t length = lead < 0x80        ? 1
		    : lead >= 0xc2 && lead <= 0xdf ? 2
		    : lead >= 0xe0 && lead <= 0xef ? 3
		    : lead >= 0xf0 && lead <= 0xf4 ? 4
		                                   : 0;
		if (length == 0 || at + length > bytes.size())
			return false;
		// The shift leaves the payload bits of the lead: 0x1f for two bytes, 0x0f for three, 0x07
		// for four. E2 82 AC starts as 0x2, then becomes 0x82, then 0x20AC, the euro sign.
		uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
		for (size_t next = 1; next < length; next++) {
			uint8_t byte = uint8_t(bytes[at + next]);
			if ((byte & 0xc0) != 0x80)
				return false;
			code = (code << 6) | (byte & 0x3f);
		}
		// Overlong forms, surrogates and code points past U+10FFFF.
		if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10ffff))
		    || (code >= 0xd800 && code <= 0xdfff))
			return false;
		at += length;
	}
	return true;
}

std::string
Latin1ToUtf8(std::string_view bytes)
{
	std::string text;
	text.reserve(bytes.size());
	for (char c : bytes) {
		uint8_t byte = uint8_t(c);
		if (byte < 0x80) {
			text += c;
			continue;
		}
		// Latin-1 bytes equal their code points, so two bytes are enough: 0xE9 becomes C3 A9.
		text += char(0xc0 | (byte >> 6));
		text += char(0x80 | (byte & 0x3f));
	}
	return text;
}

bool
ToUtf8(std::string_view bytes, const std::string& charset, std::string* utf8)
{
	Converter converter(charset);
	if (!converter.Valid())
		return false;
	utf8->clear();
	char* in = const_cast<char*>(bytes.data());
	size_t inLeft = bytes.size();
	char buffer[4096];
	// iconv moves in and inLeft forward itself. E2BIG only means the buffer is full, so its
	// content is kept and the next round starts with an empty one. Any other error fails,
	// including a character cut off at the end of the input.
	while (inLeft > 0) {
		char* out = buffer;
		size_t outLeft = sizeof(buffer);
		size_t result = iconv(converter.Handle(), &in, &inLeft, &out, &outLeft);
		utf8->append(buffer, size_t(out - buffer));
		if (result == size_t(-1) && errno != E2BIG)
			return false;
	}
	return IsValidUtf8(*utf8);
}

bool
DecodeQuotedPrintable(std::string_view text, std::string* bytes)
{
	bytes->clear();
	for (size_t at = 0; at < text.size(); at++) {
		if (text[at] != '=') {
			*bytes += text[at];
			continue;
		}
		// The loop's own at++ steps past the last byte used, so each branch leaves at on that
		// byte: the end of the line break, or the second hex digit. A single "=" at the very end
		// counts as a soft break.
		size_t next = at + 1;
		// A soft line break, with or without the carriage return.
		if (next < text.size() && (text[next] == '\r' || text[next] == '\n')) {
			at = text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? next + 1
			                                                                            : next;
			continue;
		}
		if (next == text.size())
			continue;
		int high = next + 1 < text.size() ? HexValue(text[next]) : -1;
		int low = high >= 0 ? HexValue(text[next + 1]) : -1;
		if (low < 0)
			return false;
		*bytes += char(high * 16 + low);
		at = next + 1;
	}
	return true;
}

// Gathers six bits a character and writes three bytes for every four characters. Padding may be
// missing, but once a '=' is seen only blanks and more '=' may follow.
bool
DecodeBase64(std::string_view text, std::string* bytes)
{
	bytes->clear();
	uint32_t bits = 0;
	int count = 0;
	size_t padding = 0;
	for (char c : text) {
		if (IsBlank(c))
			continue;
		if (c == '=') {
			padding++;
			continue;
		}
		int value = Base64Value(c);
		if (value < 0 || padding > 0)
			return false;
		bits = (bits << 6) | uint32_t(value);
		if (++count == 4) {
			*bytes += char(bits >> 16);
			*bytes += char(bits >> 8);
			*bytes += char(bits);
			bits = 0;
			count = 0;
		}
	}
	// One left-over character holds six bits, too few for a byte. Two hold 12 bits, giving one
	// byte and 4 spare bits; three hold 18, giving two bytes and 2 spare bits. The spare bits are
	// dropped unchecked.
	if (count == 1 || padding > 2)
		return false;
	if (count == 2)
		*bytes += char(bits >> 4);
	if (count == 3) {
		*bytes += char(bits >> 10);
		*bytes += char(bits >> 2);
	}
	return true;
}

std::string
EncodeBase64(std::string_view bytes)
{
	std::string text;
	// Four characters for each group of three bytes, begun or full: 4 bytes give (4 + 2) / 3 * 4 =
	// 8.
	text.reserve((bytes.size() + 2) / 3 * 4);
	for (size_t at = 0; at < bytes.size(); at += 3) {
		uint32_t bits = uint32_t(uint8_t(bytes[at])) << 16;
		if (at + 1 < bytes.size())
			bits |= uint32_t(uint8_t(bytes[at + 1])) << 8;
		if (at + 2 < bytes.size())
			bits |= uint8_t(bytes[at + 2]);
		text += kBase64Alphabet[(bits >> 18) & 63];
		text += kBase64Alphabet[(bits >> 12) & 63];
		text += at + 1 < bytes.size() ? kBase64Alphabet[(bits >> 6) & 63] : '=';
		text += at + 2 < bytes.size() ? kBase64Alphabet[bits & 63] : '=';
	}
	return text;
}

std::string
Unescape(std::string_view raw)
{
	std::string text;
	text.reserve(raw.size());
	for (size_t at = 0; at < raw.size(); at++) {
		// A lone backslash at the end has nothing to escape and is kept as text.
		if (raw[at] != '\\' || at + 1 == raw.size()) {
			text += raw[at];
			continue;
		}
		char next = raw[++at];
		text += next == 'n' || next == 'N' ? '\n' : next;
	}
	return text;
}

std::string
Escape(std::string_view text, VCardVersion syntax, Place place)
{
	// In 4.0 only a component needs its semicolons escaped, as there they separate components; 3.0
	// escapes them everywhere. So "a;b" as a whole value stays as it is in 4.0 and becomes "a\;b"
	// in 3.0.
	bool semicolons = syntax != VCardVersion::k40 || place == Place::kComponent;
	std::string raw;
	raw.reserve(text.size());
	for (size_t at = 0; at < text.size(); at++) {
		char c = text[at];
		// The CR of a CRLF is skipped and its LF writes the escape, so the pair gives one "\n",
		// not two.
		if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
			continue;
		if (c == '\n' || c == '\r')
			raw += "\\n";
		else if (c == '\\' || c == ',' || (c == ';' && semicolons))
			raw += '\\', raw += c;
		else
			raw += c;
	}
	return raw;
}

// Always returns at least one piece, an empty one for empty input, and keeps empty pieces: "a;;b"
// gives "a", "", "b". Each escape pair is copied whole, so "a\;b" stays one piece, and Join with
// the same separator restores the raw text.
std::vector<std::string>
Split(std::string_view raw, char separator)
{
	std::vector<std::string> pieces(1);
	for (size_t at = 0; at < raw.size(); at++) {
		if (raw[at] == '\\' && at + 1 < raw.size()) {
			pieces.back() += raw[at];
			pieces.back() += raw[++at];
		} else if (raw[at] == separator) {
			pieces.emplace_back();
		} else {
			pieces.back() += raw[at];
		}
	}
	return pieces;
}

std::string
Join(const std::vector<std::string>& pieces, char separator)
{
	std::string raw;
	for (size_t index = 0; index < pieces.size(); index++) {
		if (index > 0)
			raw += separator;
		raw += pieces[index];
	}
	return raw;
}

std::string
MediaForFormat(const std::string& format)
{
	for (const Format& known : kFormats) {
		if (VCardNameEquals(format, known.name))
			return known.media;
	}
	// A word outside the table passes as a media type only with text on both sides of its first
	// slash.
	size_t slash = format.find('/');
	bool media = slash != std::string::npos && slash > 0 && slash + 1 < format.size();
	return media ? format : std::string();
}

std::string
FormatForMedia(const std::string& media)
{
	for (const Format& known : kFormats) {
		if (VCardNameEquals(media, known.media))
			return known.name;
	}
	return media;
}

// Copying escape pairs whole keeps a second pass from changing anything: "a;b\;c" becomes
// "a\;b\;c" and then stays so.
std::string
EscapeBareSemicolons(std::string_view raw)
{
	std::string escaped;
	escaped.reserve(raw.size());
	for (size_t at = 0; at < raw.size(); at++) {
		if (raw[at] == '\\' && at + 1 < raw.size()) {
			escaped += raw[at];
			escaped += raw[++at];
		} else {
			if (raw[at] == ';')
				escaped += '\\';
			escaped += raw[at];
		}
	}
	return escaped;
}

} // namespace VCardText
