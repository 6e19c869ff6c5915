// Reading vCards: content lines and their parameters, line ends, folding,
// the 2.1 codings brought into 4.0 syntax, several cards, broken cards
// skipped with the line named while the rest is read, and the limits.
#include "vcard/VCardReader.h"

#include <gtest/gtest.h>

#include "vcard/VCardText.h"

namespace {

std::vector<VCardReadItem>
ReadCards(const std::string& bytes)
{
	return VCardReader::Read(bytes);
}

// The end argument serves the frame lines only. A body brings its own line ends and must finish
// with one, or END:VCARD would be glued to its last line.
std::string
Card(const std::string& version, const std::string& body, const char* end = "\r\n")
{
	return std::string("BEGIN:VCARD") + end + "VERSION:" + version + end + body + "END:VCARD" + end;
}

// The parameters and value are the decoded ones: quotes are gone and, for 3.0 and 4.0, caret pairs
// are replaced. The version is part of the input because the same line reads differently under
// 2.1.
struct LineCase {
	const char* line;
	VCardVersion version;
	const char* group;
	const char* name;
	std::vector<VCardParameter> parameters;
	const char* value;
};

// The value starts at the first colon outside quotes, so "value:with:colons" stays whole.
// "TYPE=home,voice" gives one parameter with two values, but the bare 2.1 words HOME and VOICE
// give two TYPE parameters of one value each. A caret before an unknown character, as in "^x", is
// kept as written.
TEST(VCardReaderTest, ContentLinesParse)
{
	const LineCase cases[] = {
		{ "FN:Jane Doe", VCardVersion::k40, "", "FN", {}, "Jane Doe" },
		{ "item1.TEL;TYPE=home,voice:+1 555", VCardVersion::k40, "item1", "TEL",
		    { { "TYPE", { "home", "voice" } } }, "+1 555" },
		{ "ADR;LABEL=\"1 Main St;Town: here\":;;1 Main St;Town;;;", VCardVersion::k40, "", "ADR",
		    { { "LABEL", { "1 Main St;Town: here" } } }, ";;1 Main St;Town;;;" },
		// RFC 6868: ^n, ^^ and ^' in parameter values.
		{ "ADR;LABEL=\"a^nb ^^ ^'c^'\":x", VCardVersion::k40, "", "ADR",
		    { { "LABEL", { "a\nb ^ \"c\"" } } }, "x" },
		{ "NOTE;X-A=^x:y", VCardVersion::k30, "", "NOTE", { { "X-A", { "^x" } } }, "y" },
		// 2.1 keeps carets as they are and writes types bare.
		{ "TEL;HOME;VOICE:1", VCardVersion::k21, "", "TEL",
		    { { "TYPE", { "HOME" } }, { "TYPE", { "VOICE" } } }, "1" },
		{ "NOTE;X-A=^n:y", VCardVersion::k21, "", "NOTE", { { "X-A", { "^n" } } }, "y" },
		{ "x-my_prop:value:with:colons", VCardVersion::k40, "", "x-my_prop", {},
		    "value:with:colons" },
		{ "EMAIL;PREF=1;TYPE=\"work\":", VCardVersion::k40, "", "EMAIL",
		    { { "PREF", { "1" } }, { "TYPE", { "work" } } }, "" },
	};
	for (const LineCase& entry : cases) {
		VCardProperty property;
		std::string problem;
		// The assertion ends the test here, since the property is not worth comparing once parsing
		// has failed.
		ASSERT_TRUE(VCardReader::ParseLine(entry.line, entry.version, &property, &problem))
		    << entry.line << ": " << problem;
		EXPECT_EQ(property.group, entry.group) << entry.line;
		EXPECT_EQ(property.name, entry.name) << entry.line;
		// This compares vectors, so the order of the parameters and of their values counts too.
		EXPECT_EQ(property.parameters, entry.parameters) << entry.line;
		EXPECT_EQ(property.value, entry.value) << entry.line;
	}
}

// Each line lacks something the parser needs: a colon, a name, a closing quote, a parameter name,
// or a name after the group's dot. In the line with the open quote, the colon lies inside the
// quoted text and so cannot end the parameters.
TEST(VCardReaderTest, MalformedLinesAreRefused)
{
	const char* const lines[] = {
		"no colon here",
		":value without name",
		"TEL;TYPE=\"home:1",
		"TEL;=home:1",
		"group.:x",
		"FN Jane",
	};
	for (const char* line : lines) {
		VCardProperty property;
		std::string problem;
		EXPECT_FALSE(VCardReader::ParseLine(line, VCardVersion::k40, &property, &problem)) << line;
		// A refusal must also say why, because Read hands such texts on as an item's problem.
		EXPECT_FALSE(problem.empty()) << line;
	}
}

TEST(VCardReaderTest, LineEndsAndFoldingGiveTheSameCard)
{
	// Both folds are covered: a line break followed by a space and one followed by a tab. Each
	// takes away one blank, so "\r\n  three" leaves " three" and "\r\n\tfour" leaves "four".
	const std::string folded = "NOTE:one two\r\n  three\r\n\tfour\r\n";
	for (const char* end : { "\r\n", "\n", "\r" }) {
		std::string body = folded;
		std::string converted;
		for (size_t at = 0; at < body.size(); at++) {
			// At the last byte compare sees only one character, which never equals the pair, so
			// the test is good to the end of the string. The extra step below skips the line feed
			// of a replaced pair.
			if (body.compare(at, 2, "\r\n") == 0) {
				converted += end;
				at++;
			} else {
				converted += body[at];
			}
		}
		auto items = ReadCards(Card("4.0", "FN:A\r\n" + converted, end));
		// The line end is printed as a number, 13 or 10, because the character itself would only
		// break up the message.
		ASSERT_EQ(items.size(), 1u) << int(end[0]);
		ASSERT_TRUE(items[0].ok) << items[0].problem;
		// VERSION is not among the properties; the two are FN and NOTE.
		ASSERT_EQ(items[0].card.properties.size(), 2u);
		// The fold's own blank goes; the one after it was part of the text.
		EXPECT_EQ(items[0].card.properties[1].value, "one two threefour") << int(end[0]);
		EXPECT_EQ(items[0].card.properties[1].line, 4);
	}
}

TEST(VCardReaderTest, SeveralCardsAndLineNumbers)
{
	std::string bytes = "\xef\xbb\xbf" + Card("3.0", "FN:One\r\n") + "\r\n"
	    + Card("4.0", "FN:Two\r\nNOTE:x\r\n") + Card("2.1", "FN:Three\r\n");
	auto items = ReadCards(bytes);
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[0].line, 1);
	EXPECT_EQ(items[0].card.version, VCardVersion::k30);
	EXPECT_EQ(items[0].card.syntax, VCardVersion::k30);
	EXPECT_EQ(items[1].line, 6);
	EXPECT_EQ(items[1].card.version, VCardVersion::k40);
	EXPECT_EQ(items[1].card.properties[1].line, 9);
	EXPECT_EQ(items[2].card.version, VCardVersion::k21);
	// The version is what the card declared and the syntax is what its values are written in after
	// reading. They differ for 2.1 only: 3.0 above stays in its own syntax.
	EXPECT_EQ(items[2].card.syntax, VCardVersion::k40);
	for (const auto& item : items)
		EXPECT_TRUE(item.ok) << item.problem;
}

struct BrokenCase {
	const char* what;
	std::string bytes;
	int32 problemLine;
	const char* reasonPart;
};

TEST(VCardReaderTest, BrokenCardIsSkippedAndTheRestRead)
{
	const std::string good = Card("4.0", "FN:Good\r\n");
	const BrokenCase cases[] = {
		{ "bad line", Card("4.0", "FN:A\r\nBAD LINE\r\n"), 4, "no ':'" },
		{ "no VERSION", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", 1, "no VERSION" },
		{ "VERSION 5.0", Card("5.0", "FN:A\r\n"), 2, "5.0" },
		{ "not UTF-8", Card("3.0", "FN:Caf\xe9\r\n"), 3, "UTF-8" },
		{ "2.1 without CHARSET", Card("2.1", "FN:Caf\xe9\r\n"), 3, "CHARSET" },
		{ "bad quoted-printable", Card("2.1", "NOTE;QUOTED-PRINTABLE:=ZZ\r\n"), 3,
		    "quoted-printable" },
		{ "bad base64", Card("3.0", "PHOTO;ENCODING=b;TYPE=JPEG:ab$d\r\n"), 3, "base64" },
		{ "bad data URI", Card("4.0", "PHOTO:data:image/png;base64,a\r\n"), 3, "data:" },
		{ "BEGIN inside", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\n", 4, "END:VCARD" },
	};
	for (const BrokenCase& entry : cases) {
		auto items = ReadCards(good + entry.bytes + good);
		ASSERT_EQ(items.size(), 3u) << entry.what;
		EXPECT_TRUE(items[0].ok) << entry.what;
		EXPECT_FALSE(items[1].ok) << entry.what;
		EXPECT_EQ(items[1].line, 5) << entry.what;
		EXPECT_EQ(items[1].problemLine, entry.problemLine + 4) << entry.what;
		EXPECT_NE(items[1].problem.find(entry.reasonPart), std::string::npos)
		    << entry.what << ": " << items[1].problem;
		EXPECT_TRUE(items[2].ok) << entry.what << ": " << items[2].problem;
		EXPECT_EQ(items[2].card.properties[0].value, "Good") << entry.what;
	}
}

TEST(VCardReaderTest, MissingEndAndStrayText)
{
	auto items = ReadCards("junk\r\nmore junk\r\n" + Card("4.0", "FN:A\r\n")
	    + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:B\r\n");
	ASSERT_EQ(items.size(), 3u);
	EXPECT_FALSE(items[0].ok);
	EXPECT_EQ(items[0].problemLine, 1);
	EXPECT_TRUE(items[1].ok);
	EXPECT_FALSE(items[2].ok);
	EXPECT_EQ(items[2].line, 7);
	EXPECT_EQ(items[2].problemLine, 9);
	EXPECT_NE(items[2].problem.find("no END:VCARD"), std::string::npos);
}

TEST(VCardReaderTest, Version21QuotedPrintableAndCharsets)
{
	// The NOTE runs over three physical lines: the "=" at the end of "three=" and of "four=" joins
	// the next line, and the empty line ends the value. TITLE must then be read as a property of
	// its own.
	std::string body = "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
	                   "FN;QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen, M=C3=BCller\r\n"
	                   "NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo \\ three=\r\n"
	                   "four=\r\n"
	                   "\r\n"
	                   "TITLE;CHARSET=windows-1252:\x80 5\r\n"
	                   "ADR;HOME;PREF:;;1\\; Main St;Town\r\n";
	auto items = ReadCards(Card("2.1", body));
	ASSERT_EQ(items.size(), 1u);
	ASSERT_TRUE(items[0].ok) << items[0].problem;
	const auto& properties = items[0].card.properties;
	ASSERT_EQ(properties.size(), 5u);
	EXPECT_EQ(properties[0].value, "M\xc3\xbcller;J\xc3\xbcrgen");
	// ENCODING and CHARSET have done their work once the value is decoded, and must not stay
	// behind.
	EXPECT_TRUE(properties[0].parameters.empty());
	// Commas and backslashes of 2.1 text are literal, so 4.0 escapes them.
	EXPECT_EQ(properties[1].value, "J\xc3\xbcrgen\\, M\xc3\xbcller");
	// The encoded line break =0D=0A becomes one "\n" escape and the literal backslash is doubled,
	// while the soft breaks leave nothing between "three" and "four".
	EXPECT_EQ(properties[2].value, "one\\ntwo \\\\ threefour");
	EXPECT_EQ(properties[2].line, 5);
	EXPECT_EQ(properties[3].value, "\xe2\x82\xac 5");
	// The bare semicolons part the address and stay bare; the one that was escaped in 2.1 stays
	// escaped.
	EXPECT_EQ(properties[4].value, ";;1\\; Main St;Town");
	EXPECT_EQ(properties[4].parameters,
	    (std::vector<VCardParameter> { { "TYPE", { "HOME" } }, { "PREF", { "1" } } }));
}

TEST(VCardReaderTest, BinaryValuesOfEveryVersion)
{
	// The length is given because the bytes hold a null, where the string would otherwise end.
	const std::string bytes = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
	const std::string base64 = VCardText::EncodeBase64(bytes);
	// 2.1 runs base64 over lines of its own, ended by a blank line.
	std::string card21 = Card("2.1",
	    "PHOTO;ENCODING=BASE64;TYPE=PNG:\r\n " + base64.substr(0, 6) + "\r\n" + base64.substr(6)
	        + "\r\n\r\nNOTE:after\r\n");
	std::string card30 = Card("3.0", "PHOTO;ENCODING=b;TYPE=PNG:" + base64 + "\r\n");
	std::string card40 = Card("4.0", "PHOTO:data:image/png;base64," + base64 + "\r\n");
	auto items = ReadCards(card21 + card30 + card40);
	ASSERT_EQ(items.size(), 3u);
	for (const auto& item : items)
		ASSERT_TRUE(item.ok) << item.problem;
	ASSERT_EQ(items[0].card.properties.size(), 2u);
	EXPECT_EQ(items[0].card.properties[0].value, "data:image/png;base64," + base64);
	EXPECT_TRUE(items[0].card.properties[0].parameters.empty());
	EXPECT_EQ(items[0].card.properties[1].value, "after");
	// A 3.0 card keeps its plain base64, whereas the 2.1 picture was rewritten as a data: URI in
	// 4.0 form.
	EXPECT_EQ(items[1].card.properties[0].value, base64);
	EXPECT_EQ(items[2].card.properties[0].value, "data:image/png;base64," + base64);
}

TEST(VCardReaderTest, LimitsAreKept)
{
	std::string oneCard = Card("4.0", "FN:A\r\n");
	std::string many;
	// Counting up to and including the limit makes one card too many. That card gives a single
	// item with the problem, so there is one item more than kMaxCards.
	for (int32 count = 0; count <= VCardReader::kMaxCards; count++)
		many += oneCard;
	auto items = ReadCards(many);
	ASSERT_EQ(items.size(), size_t(VCardReader::kMaxCards) + 1);
	EXPECT_TRUE(items[VCardReader::kMaxCards - 1].ok);
	EXPECT_FALSE(items.back().ok);
	EXPECT_NE(items.back().problem.find("the rest is not read"), std::string::npos);

	// The "NOTE:" in front puts the line five bytes over the limit. Only the card holding it is
	// lost; the next must still be read.
	std::string longLine = "NOTE:" + std::string(VCardReader::kMaxLineBytes, 'x') + "\r\n";
	items = ReadCards(Card("4.0", longLine) + oneCard);
	ASSERT_EQ(items.size(), 2u);
	EXPECT_FALSE(items[0].ok);
	EXPECT_NE(items[0].problem.find("longer than"), std::string::npos) << items[0].problem;
	EXPECT_TRUE(items[1].ok);

	// One byte over the limit is enough for refusal, and the whole input then gives one item.
	std::string huge(VCardReader::kMaxFileBytes + 1, '\n');
	items = ReadCards(huge);
	ASSERT_EQ(items.size(), 1u);
	EXPECT_NE(items[0].problem.find("64 MiB"), std::string::npos);
}

} // namespace
