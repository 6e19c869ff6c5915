// Interoperability with an independent implementation, python3-vobject:
// it reads our 3.0 and 4.0 output field by field, and we read the cards
// it writes (folded, escaped) and a 2.1 card with quoted-printable and
// two character sets, agreeing with what vobject reads in them.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "kit/storage/StorageTestSupport.h"
#include "vcard/IconPng.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardText.h"
#include "vcard/VCardWriter.h"

using namespace storage_test;

namespace {

// Puts what our reader finds in a card beside what vobject finds in the same bytes. ParseDump
// collects the script's printed lines and OurDump builds the same lines from VCardReader through
// OurLine; both keep only the keys that Compared lets through. Each card is a multiset, so the
// order of properties does not matter but repeats do. The line form, a key, a tab and the printed
// value, is shared with the script, so OurLine and the script must change together.
typedef std::vector<std::multiset<std::string>> CardDumps;

const char* const kPython = "/usr/bin/python3";

std::string
Script()
{
	return std::string(ZEM_SOURCE_DIR) + "/tests/vcard/vobject_interop.py";
}

// The keys both sides print; vobject reads unknown properties its own way.
bool
Compared(const std::string& key)
{
	// The group goes first, then the types: "item1.TEL;cell" becomes "TEL;cell" and then "TEL".
	std::string name = key.substr(key.find('.') == std::string::npos ? 0 : key.find('.') + 1);
	name = name.substr(0, name.find(';'));
	for (const char* known : { "FN", "N", "NICKNAME", "ORG", "ADR", "TEL", "EMAIL", "URL",
	         "CATEGORIES", "NOTE", "UID", "PHOTO", "X-CUSTOM", "TITLE" }) {
		if (name == known)
			return true;
	}
	return false;
}

// Lines before the first CARD are dropped, which also covers messages the script prints early, as
// RunScript mixes its error output in.
CardDumps
ParseDump(const std::string& text, bool withPhoto)
{
	CardDumps cards;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);) {
		if (line == "CARD") {
			cards.emplace_back();
			continue;
		}
		std::string key = line.substr(0, line.find('\t'));
		if (!cards.empty() && Compared(key) && (withPhoto || key != "PHOTO"))
			cards.back().insert(line);
	}
	return cards;
}

// A dump holds one property per line, so a line break in a value has to be written as "\n".
// Backslashes are doubled to keep that apart from a backslash and an "n" in the text.
std::string
Printed(const std::string& value)
{
	std::string printed;
	for (char c : value) {
		if (c == '\\')
			printed += "\\\\";
		else if (c == '\n')
			printed += "\\n";
		else
			printed += c;
	}
	return printed;
}

// The value is split before it is unescaped. The other way round, "1\;2;3" would fall into three
// parts and not into "1;2" and "3".
std::string
Parts(const std::string& raw, char separator)
{
	std::vector<std::string> parts;
	for (const std::string& part : VCardText::Split(raw, separator))
		parts.push_back(VCardText::Unescape(part));
	return VCardText::Join(parts, separator);
}

std::string
Lower(std::string text)
{
	// The cast matters for the bytes of UTF-8 text: tolower is undefined for the negative values a
	// signed char would give.
	for (char& c : text)
		c = char(std::tolower(uint8_t(c)));
	return text;
}

// What our reader finds, in the script's form.
std::string
OurLine(const VCardProperty& property)
{
	std::string key = property.name;
	for (char& c : key)
		c = char(std::toupper(uint8_t(c)));
	// Only the name is put in capitals; the group keeps its case, as in "item1.TEL".
	key = (property.group.empty() ? "" : property.group + ".") + key;
	std::string value;
	if (property.Is("N") || property.Is("ADR") || property.Is("ORG")) {
		value = Parts(property.value, ';');
	} else if (property.Is("CATEGORIES")) {
		value = Parts(property.value, ',');
	} else if (property.Is("PHOTO")) {
		std::string bytes;
		// For a data: URI the base64 begins after the comma. A 3.0 value has no comma, and npos +
		// 1 wraps to 0, so the whole value is decoded.
		VCardText::DecodeBase64(property.value.substr(property.value.find(',') + 1), &bytes);
		// Room for eight bytes of two digits each and the closing null. Each snprintf writes over
		// the null of the one before, and a shorter picture leaves the rest zero.
		char hex[17] = {};
		for (size_t index = 0; index < 8 && index < bytes.size(); index++)
			std::snprintf(hex + 2 * index, 3, "%02x", uint8_t(bytes[index]));
		value = std::to_string(bytes.size()) + " bytes " + hex;
	} else {
		value = VCardText::Unescape(property.value);
	}
	if (property.Is("TEL") || property.Is("EMAIL")) {
		std::vector<std::string> types;
		for (const std::string& type : property.Types())
			types.push_back(Lower(type));
		// Sorting makes the key independent of the order in which the types were written. Without
		// types the key still ends in a semicolon, as in "EMAIL;".
		std::sort(types.begin(), types.end());
		key += ";" + VCardText::Join(types, ',');
	}
	return key + "\t" + Printed(value);
}

CardDumps
OurDump(const std::string& bytes, bool withPhoto)
{
	CardDumps cards;
	for (const VCardReadItem& item : VCardReader::Read(bytes)) {
		EXPECT_TRUE(item.ok) << item.problem;
		// A card that failed to read still gets its entry, so the cards after it keep their places
		// in the comparison.
		cards.emplace_back();
		for (const VCardProperty& property : item.card.properties) {
			std::string line = OurLine(property);
			std::string key = line.substr(0, line.find('\t'));
			if (Compared(key) && (withPhoto || key != "PHOTO"))
				cards.back().insert(line);
		}
	}
	return cards;
}

std::string
RunScript(const std::string& words)
{
	// The script's errors join its output, so they can reach the dump. When there is no output at
	// all the empty text gives no cards, and the callers stop at their check of the size.
	auto output = RunCommand(std::string(kPython) + " " + Script() + " " + words + " 2>&1");
	EXPECT_TRUE(output.has_value()) << "vobject_interop.py " << words;
	return output.value_or("");
}

// Binary mode keeps the CRLFs and folds as they were written. A file that cannot be opened gives
// an empty string.
std::string
Slurp(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

class VobjectInteropTest : public ::testing::Test {
protected:
	// A fatal failure in SetUp keeps the test body from running, so a missing vobject is a failed
	// test and not a skipped one.
	void SetUp() override
	{
		ASSERT_TRUE(RunCommand(std::string(kPython) + " -c 'import vobject'").has_value())
		    << "python3-vobject is missing: run tools/install-deps.sh";
	}

	TempFolder fFolder;
};

// The fields are full of commas, semicolons, a line break and accented letters, so a value written
// without the right escapes comes back changed.
ContactRecord
SampleRecord()
{
	ContactRecord record;
	record.fields[kFieldName] = "Doe; Jane, Dr. \xc3\xa9\xc3\xa8";
	record.fields[kFieldNickname] = "J, J";
	record.fields[kFieldCompany] = "ACME, Inc.";
	record.fields[kFieldAddress] = "1 Main St\nFlat 2";
	record.fields[kFieldCity] = "Any Town";
	record.fields[kFieldState] = "CA";
	record.fields[kFieldZip] = "91921";
	record.fields[kFieldCountry] = "U.S.A.";
	record.fields[kFieldHomePhone] = "+1 555 0100";
	record.fields[kFieldWorkPhone] = "+1 555 0101";
	record.fields[kFieldFax] = "+1 555 0102";
	record.fields[kFieldEmail] = "jane@example.org";
	record.fields[kFieldUrl] = "http://example.org/~jane";
	record.fields[kFieldGroup] = "Friends, Work";
	record.uid = "urn:uuid:0b7c3a4e-1f2d-4c5b-8a69-7e8f9a0b1c2d";
	std::string note = "A note \xe2\x82\xac with a comma\\, a semicolon\\; and\\na line ";
	// Each round adds ten bytes, 120 in all, so the NOTE must be folded among characters of two,
	// three and four bytes.
	for (int index = 0; index < 12; index++)
		note += "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80 ";
	// The kept lines are raw vCard text with their escapes. X-CUSTOM and TEL share the group
	// item1, which has to survive on both.
	record.kept = "VERSION:4.0\r\nNOTE:" + note
	    + "\r\nitem1.X-CUSTOM:kept\r\n"
	      "item1.TEL;TYPE=cell:+1 555 0199\r\nTITLE:Chief\\, Research\r\n";
	return record;
}

TEST_F(VobjectInteropTest, VobjectReadsOurCardsFieldByField)
{
	rgb_color palette[256];
	for (int index = 0; index < 256; index++)
		palette[index] = make_color(uint8(index), 40, uint8(255 - index));
	// What the picture shows does not matter, since only its size and first eight bytes are
	// compared.
	std::string png = IconPng::Encode(std::string(1024, char(12)), palette);
	for (VCardVersion version : { VCardVersion::k30, VCardVersion::k40 }) {
		VCardWriter writer(version);
		VCardMapping::WriteCard(SampleRecord(), png, &writer);
		std::string path = fFolder / "ours.vcf";
		// The temporary stream is closed at the end of this statement, so the file is complete
		// before the script opens it.
		std::ofstream(path, std::ios::binary) << writer.Bytes();
		// vobject leaves 4.0 data: URIs undecoded.
		bool photo = version == VCardVersion::k30;
		CardDumps theirs = ParseDump(RunScript("parse '" + path + "'"), photo);
		CardDumps ours = OurDump(writer.Bytes(), photo);
		ASSERT_EQ(theirs.size(), 1u) << writer.Bytes();
		// Equal dumps alone would not show a property that both sides lack, so the list below
		// names the lines that must be there, each exactly once.
		EXPECT_EQ(theirs, ours) << writer.Bytes();
		const std::multiset<std::string>& card = theirs[0];
		for (const char* expected : { "FN\tDoe; Jane, Dr. \xc3\xa9\xc3\xa8", "NICKNAME\tJ, J",
		         "ORG\tACME, Inc.", "ADR\t;;1 Main St\\nFlat 2;Any Town;CA;91921;U.S.A.",
		         "TEL;home\t+1 555 0100", "TEL;work\t+1 555 0101", "TEL;fax\t+1 555 0102",
		         "EMAIL;\tjane@example.org", "URL\thttp://example.org/~jane",
		         "CATEGORIES\tFriends,Work", "item1.X-CUSTOM\tkept", "item1.TEL;cell\t+1 555 0199",
		         "TITLE\tChief, Research", "UID\turn:uuid:0b7c3a4e-1f2d-4c5b-8a69-7e8f9a0b1c2d" })
			EXPECT_EQ(card.count(expected), 1u) << expected << "\n" << writer.Bytes();
		if (photo) {
			// The hex digits are the eight-byte signature that every PNG file starts with.
			EXPECT_EQ(
			    card.count("PHOTO\t" + std::to_string(png.size()) + " bytes 89504e470d0a1a0a"), 1u);
		}
	}
}

TEST_F(VobjectInteropTest, WeReadVobjectsCardsAsItDoes)
{
	// The script writes both files and prints what vobject reads in them, so it has to run before
	// the files are loaded.
	CardDumps theirs = ParseDump(RunScript("make '" + fFolder.Path() + "'"), true);
	ASSERT_EQ(theirs.size(), 2u);
	std::string made30 = Slurp(fFolder / "made30.vcf");
	std::string made21 = Slurp(fFolder / "made21.vcf");
	// Without a fold in the file this test would say nothing about unfolding vobject's lines.
	ASSERT_NE(made30.find("\r\n "), std::string::npos) << "vobject folded nothing:\n" << made30;
	// The files are joined in the order in which the script prints them, 3.0 first, so the cards
	// match by index.
	CardDumps ours = OurDump(made30 + made21, true);
	ASSERT_EQ(ours.size(), 2u);
	EXPECT_EQ(ours[0], theirs[0]) << made30;
	// vobject drops the 2.1 CHARSET parameters; what it gives is the text.
	EXPECT_EQ(ours[1], theirs[1]) << made21;

	std::vector<VCardReadItem> items = VCardReader::Read(made30 + made21);
	ContactRecord jane = VCardMapping::FromCard(items[0].card);
	EXPECT_EQ(jane.fields[kFieldName], "Doe; Jane, Dr. \xc3\xa9\xc3\xa8");
	EXPECT_EQ(jane.fields[kFieldCompany], "ACME, Inc.");
	EXPECT_EQ(jane.fields[kFieldAddress], "1 Main St\nFlat 2");
	EXPECT_EQ(jane.fields[kFieldFax], "+1 555 0102");
	EXPECT_EQ(jane.fields[kFieldGroup], "Friends,Work, Home");
	EXPECT_EQ(jane.uid, "vobject-jane");
	ContactRecord jurgen = VCardMapping::FromCard(items[1].card);
	EXPECT_EQ(jurgen.fields[kFieldName], "J\xc3\xbcrgen M\xc3\xbcller");
	// The literal is cut in two because the "e" would otherwise be read as a further digit of the
	// hex escape before it.
	EXPECT_EQ(jurgen.fields[kFieldAddress],
	    "Hauptstra\xc3\x9f"
	    "e 1");
	EXPECT_EQ(jurgen.fields[kFieldHomePhone], "+49 30 1234");
	EXPECT_EQ(jurgen.fields[kFieldFax], "+49 30 9999");
}

} // namespace
