// The codings inside vCard values: escapes by version and place, parts of
// structured values, quoted-printable, base64 and UTF-8 checks.
#include "vcard/VCardText.h"

#include <gtest/gtest.h>

namespace {

using VCardText::Place;

// Runs each coding over small literals and, where there is a way back, returns to the start:
// Escape and Unescape, Split and Join, EncodeBase64 and DecodeBase64. The calls that can fail
// return a bool and write their result through a pointer, so the tests assert success before they
// compare the text.
struct EscapeCase {
	const char* text;
	VCardVersion syntax;
	Place place;
	const char* raw;
};

TEST(VCardTextTest, EscapesFollowTheVersion)
{
	const EscapeCase cases[] = {
		{ "a,b;c\\d", VCardVersion::k30, Place::kWhole, "a\\,b\\;c\\\\d" },
		// 4.0 escapes a semicolon only where it would part components.
		{ "a,b;c\\d", VCardVersion::k40, Place::kWhole, "a\\,b;c\\\\d" },
		{ "a,b;c", VCardVersion::k40, Place::kComponent, "a\\,b\\;c" },
		{ "a;b", VCardVersion::k40, Place::kListItem, "a;b" },
		{ "one\r\ntwo\nthree\rfour", VCardVersion::k40, Place::kWhole, "one\\ntwo\\nthree\\nfour" },
		{ "plain: text", VCardVersion::k30, Place::kWhole, "plain: text" },
		{ "", VCardVersion::k40, Place::kWhole, "" },
	};
	for (const EscapeCase& entry : cases) {
		EXPECT_EQ(VCardText::Escape(entry.text, entry.syntax, entry.place), entry.raw)
		    << entry.text;
		std::string back = VCardText::Unescape(entry.raw);
		std::string expected = entry.text;
		// Escape writes every kind of line end as the same "\n", so the text comes back with line
		// feeds only. CRLF has to be replaced before the lone CR, or one line end would turn into
		// two.
		for (std::string from : { "\r\n", "\r" }) {
			for (size_t at; (at = expected.find(from)) != std::string::npos;)
				expected.replace(at, from.size(), "\n");
		}
		EXPECT_EQ(back, expected) << entry.raw;
	}
	// A capital N also means a line break, other escaped characters just lose their backslash, and
	// a lone backslash at the end stays.
	EXPECT_EQ(VCardText::Unescape("a\\Nb\\:c\\x\\"), "a\nb:cx\\");
}

TEST(VCardTextTest, SplitKeepsEscapedSeparators)
{
	// The parts keep their escapes, so Join can restore the input. The semicolon after "Main" does
	// separate, since the two backslashes before it are one escaped backslash.
	auto parts = VCardText::Split(";;1\\; Main\\\\;Town\\,x;", ';');
	ASSERT_EQ(parts.size(), 5u);
	EXPECT_EQ(parts[2], "1\\; Main\\\\");
	EXPECT_EQ(parts[3], "Town\\,x");
	EXPECT_EQ(parts[4], "");
	EXPECT_EQ(VCardText::Join(parts, ';'), ";;1\\; Main\\\\;Town\\,x;");
	EXPECT_EQ(VCardText::EscapeBareSemicolons("a;b\\;c\\\\;"), "a\\;b\\;c\\\\\\;");
}

TEST(VCardTextTest, QuotedPrintable)
{
	std::string bytes;
	// Soft breaks are tried before CRLF, before a bare LF and at the end of the input. The blank
	// after the first belongs to the text, and lower-case hex digits are accepted.
	ASSERT_TRUE(VCardText::DecodeQuotedPrintable("J=C3=BCrgen=\r\n M=fc=\nx=", &bytes));
	EXPECT_EQ(bytes, "J\xc3\xbcrgen M\xfcx");
	for (const char* bad : { "=Z1", "=1", "a=G0" })
		EXPECT_FALSE(VCardText::DecodeQuotedPrintable(bad, &bytes)) << bad;
}

TEST(VCardTextTest, Base64BothWays)
{
	std::string all;
	for (int byte = 0; byte < 256; byte++)
		all += char(byte);
	for (size_t length = 0; length <= 7; length++) {
		// Lengths 0 to 7 meet every case of padding, with bytes that lie above the ASCII range.
		std::string bytes = all.substr(250 - length, length);
		std::string decoded;
		ASSERT_TRUE(VCardText::DecodeBase64(VCardText::EncodeBase64(bytes), &decoded)) << length;
		EXPECT_EQ(decoded, bytes) << length;
	}
	std::string decoded;
	ASSERT_TRUE(VCardText::DecodeBase64(" aGVs\r\n bG8=", &decoded));
	EXPECT_EQ(decoded, "hello");
	// In turn: a lone character too short for a byte, a foreign character, padding in the middle,
	// and too much padding.
	for (const char* bad : { "a", "aGVs$G8=", "aG=Vs", "aGVsbG8===" })
		EXPECT_FALSE(VCardText::DecodeBase64(bad, &decoded)) << bad;
}

TEST(VCardTextTest, Utf8AndCharsets)
{
	// The refused sequences are a character cut short, two overlong forms of "/", a surrogate, a
	// code point just past U+10FFFF and a six-byte form.
	const std::pair<const char*, bool> cases[] = {
		{ "plain", true },
		{ "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80", true },
		{ "\xc3", false },
		{ "\xc0\xaf", false },
		{ "\xe0\x80\xaf", false },
		{ "\xed\xa0\x80", false },
		{ "\xf4\x90\x80\x80", false },
		{ "\xfc\x80\x80\x80\x80\x80", false },
	};
	for (const auto& [bytes, valid] : cases)
		EXPECT_EQ(VCardText::IsValidUtf8(bytes), valid) << bytes;
	EXPECT_EQ(VCardText::Latin1ToUtf8("M\xfcller \xff"), "M\xc3\xbcller \xc3\xbf");
	std::string text;
	// Byte 0x80 is the euro sign in CP1252 but a control character in Latin-1, so the two must not
	// be read alike.
	ASSERT_TRUE(VCardText::ToUtf8("\x80", "CP1252", &text));
	EXPECT_EQ(text, "\xe2\x82\xac");
	EXPECT_FALSE(VCardText::ToUtf8("x", "NO-SUCH-CHARSET", &text));
	// Text already said to be UTF-8 is checked as well, not just copied.
	EXPECT_FALSE(VCardText::ToUtf8("\xc3", "UTF-8", &text));
}

} // namespace
