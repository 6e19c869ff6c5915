// The mapping between cards and Person fields, both ways and for 3.0 and
// 4.0; what is kept comes back as it came; import -> export -> import of
// the RFC examples keeps every property and value.
#include "vcard/VCardMapping.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

#include "vcard/IconPng.h"
#include "vcard/VCardExamples.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardText.h"
#include "vcard/VCardWriter.h"

using namespace vcard_examples;

namespace {

// Turns card text into contact records and back, and compares what comes out with what went in.
// ReadOne, Import and Export are the steps the tests chain: text to card, text to record, record
// to text. Most checks look for an exact line between two line ends. The RFC tests cannot do so,
// because the two versions write one property in different ways; there Canonical brings each
// property to a common form, and Added takes one card's set of lines from another's.
VCard
ReadOne(const std::string& bytes)
{
	auto items = VCardReader::Read(bytes);
	EXPECT_EQ(items.size(), 1u) << bytes;
	// EXPECT_EQ only records the failure and goes on, so the size is tested again before items[0],
	// which does not exist in an empty list.
	if (items.size() != 1)
		return VCard();
	EXPECT_TRUE(items[0].ok) << items[0].problem << "\n" << bytes;
	return items[0].card;
}

ContactRecord
Import(const std::string& bytes)
{
	return VCardMapping::FromCard(ReadOne(bytes));
}

// Any problem the writer reports fails the test. With png left empty no PHOTO is made, which the
// RFC tests count on: they accept only N and UID as additions.
std::string
Export(const ContactRecord& record, VCardVersion version, const std::string& png = "")
{
	VCardWriter writer(version);
	std::string problem;
	VCardMapping::WriteCard(record, png, &writer, &problem);
	EXPECT_EQ(problem, "");
	return writer.Bytes();
}

std::string
Upper(std::string text)
{
	// The cast matters for bytes above 127, as in UTF-8 names: where char is signed they are
	// negative, and toupper is not defined for those.
	for (char& c : text)
		c = char(std::toupper(uint8_t(c)));
	return text;
}

// Names the properties in which a semicolon is plain text, so that "\;" and ";" mean the same in
// 4.0. ORG, ADR and N must stay out: there a bare semicolon separates parts.
bool
IsText(const VCardProperty& property)
{
	for (const char* name : { "FN", "NICKNAME", "NOTE", "TITLE", "ROLE", "CATEGORIES", "EMAIL" }) {
		if (property.Is(name))
			return true;
	}
	return false;
}

// A property as a text that is the same for 3.0 and 4.0 forms of it:
// names and types in upper case, TYPE=pref as PREF=1, binary values as
// their bytes.
std::string
Canonical(const VCardProperty& original, VCardVersion syntax)
{
	// A copy, because the Take calls below change the property they are called on.
	VCardProperty property = original;
	// The dot stands there even without a group, so a plain N becomes ".N", the form the RFC test
	// looks for.
	std::string text = Upper(property.group) + "." + Upper(property.name);
	std::string value = property.value;
	std::string bytes;
	std::string encoding = property.TakeParameter("ENCODING");
	// Brings both forms of binary data together. "PHOTO;ENCODING=b;TYPE=JPEG:AAAA" and
	// "PHOTO:data:image/jpeg;base64,AAAA" both end as ".PHOTO:bytes:" with three zero bytes. The
	// format type has to go as well, since the second form names it inside the value.
	if (!encoding.empty() && VCardText::DecodeBase64(value, &bytes)) {
		value = "bytes:" + bytes;
		property.TakeFormatType();
	} else if (value.compare(0, 5, "data:") == 0) {
		VCardText::DecodeBase64(value.substr(value.find(',') + 1), &bytes);
		value = "bytes:" + bytes;
	} else if (IsText(property) && syntax == VCardVersion::k40) {
		// Only 4.0 text may hold a bare semicolon. Escaping it makes "Doe; Jane" equal to the
		// "Doe\; Jane" of 3.0.
		value = VCardText::EscapeBareSemicolons(value);
	}
	// The map sorts the names and the multisets sort the values, so neither the order of
	// parameters nor the split of types over several TYPE parameters makes a difference.
	std::map<std::string, std::multiset<std::string>> parameters;
	for (const std::string& type : property.Types()) {
		if (Upper(type) == "PREF")
			parameters["PREF"].insert("1");
		else
			parameters["TYPE"].insert(Upper(type));
	}
	for (const VCardParameter& parameter : property.parameters) {
		// The loop over Types() has dealt with these; taken again, each type would count twice.
		if (Upper(parameter.name) == "TYPE")
			continue;
		for (const std::string& item : parameter.values)
			parameters[Upper(parameter.name)].insert(
			    Upper(parameter.name) == "VALUE" ? Upper(item) : item);
	}
	// For example, "TEL;TYPE=pref,home:1" becomes ".TEL;PREF=1;TYPE=HOME:1", the same as
	// "TEL;PREF=1;TYPE=home:1".
	for (const auto& [name, values] : parameters) {
		for (const std::string& item : values)
			text += ";" + name + "=" + item;
	}
	return text + ":" + value;
}

// A multiset, so the order of properties does not matter but a property that stands twice must
// come back twice.
std::multiset<std::string>
CanonicalCard(const VCard& card)
{
	std::multiset<std::string> properties;
	for (const VCardProperty& property : card.properties)
		properties.insert(Canonical(property, card.syntax));
	return properties;
}

std::string
Lines(const std::multiset<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines)
		text += line + "\n";
	return text;
}

// The two lines are what export must write for the text in 3.0 and in 4.0, whole but without their
// line ends.
struct MappingRow {
	int32 field;
	const char* text;
	const char* line30;
	const char* line40;
};

// Each field alone, the line export writes for it, and back.
TEST(VCardMappingTest, EveryFieldBothWaysIn30And40)
{
	// The versions differ in the semicolon: FN and CATEGORIES escape it in 3.0 and leave it bare
	// in 4.0. ORG escapes it in both, where a bare one would start a new unit, and URL escapes
	// neither comma nor semicolon.
	const MappingRow rows[] = {
		{ kFieldName, "Doe; Jane, Dr.", "FN:Doe\\; Jane\\, Dr.", "FN:Doe; Jane\\, Dr." },
		{ kFieldNickname, "Jim, Jimmie", "NICKNAME:Jim\\, Jimmie", "NICKNAME:Jim\\, Jimmie" },
		{ kFieldCompany, "ABC, Inc.; Sales", "ORG:ABC\\, Inc.\\; Sales",
		    "ORG:ABC\\, Inc.\\; Sales" },
		{ kFieldAddress, "1 Main St\nFlat 2", "ADR:;;1 Main St\\nFlat 2;;;;",
		    "ADR:;;1 Main St\\nFlat 2;;;;" },
		{ kFieldCity, "Any Town", "ADR:;;;Any Town;;;", "ADR:;;;Any Town;;;" },
		{ kFieldState, "CA", "ADR:;;;;CA;;", "ADR:;;;;CA;;" },
		{ kFieldZip, "91921-1234", "ADR:;;;;;91921-1234;", "ADR:;;;;;91921-1234;" },
		{ kFieldCountry, "U.S.A.", "ADR:;;;;;;U.S.A.", "ADR:;;;;;;U.S.A." },
		{ kFieldHomePhone, "+1 555 0100", "TEL;TYPE=home:+1 555 0100",
		    "TEL;TYPE=home:+1 555 0100" },
		{ kFieldWorkPhone, "+1 555 0101", "TEL;TYPE=work:+1 555 0101",
		    "TEL;TYPE=work:+1 555 0101" },
		{ kFieldFax, "+1 555 0102", "TEL;TYPE=fax:+1 555 0102", "TEL;TYPE=fax:+1 555 0102" },
		{ kFieldEmail, "jane@example.org", "EMAIL:jane@example.org", "EMAIL:jane@example.org" },
		{ kFieldUrl, "http://example.org/a,b;c", "URL:http://example.org/a,b;c",
		    "URL:http://example.org/a,b;c" },
		{ kFieldGroup, "Friends,  Work,A;B", "CATEGORIES:Friends,Work,A\\;B",
		    "CATEGORIES:Friends,Work,A;B" },
	};
	for (VCardVersion version : { VCardVersion::k30, VCardVersion::k40 }) {
		for (const MappingRow& row : rows) {
			const char* line = version == VCardVersion::k30 ? row.line30 : row.line40;
			ContactRecord record;
			record.uid = "urn:uuid:1";
			// Gives each card a name; in the row for kFieldName the next line overwrites it.
			record.fields[kFieldName] = "Jane";
			record.fields[size_t(row.field)] = row.text;
			std::string card = Export(record, version);
			EXPECT_NE(card.find(std::string("\r\n") + line + "\r\n"), std::string::npos)
			    << line << "\n"
			    << card;
			ContactRecord back = Import(card);
			std::string expected = row.text;
			// Groups come back as a list without the blanks after the commas, so this one row does
			// not return its own text.
			if (row.field == kFieldGroup)
				expected = "Friends,Work,A;B";
			EXPECT_EQ(back.fields[size_t(row.field)], expected) << line;
			// What export makes from the fields alone is not kept.
			EXPECT_EQ(back.kept, "") << line;
			EXPECT_EQ(back.uid, "urn:uuid:1");
		}
	}
}

// A field of -1 says that the line fills no field. Its text is then null and is not read, because
// no field in the loop has that number.
struct ImportRow {
	const char* line;
	int32 field;
	const char* text;
};

TEST(VCardMappingTest, CardsOfOtherWritersFillTheFields)
{
	// A TEL without a type, or with only voice and pref, counts as home. Fax wins over work, and a
	// cell phone has no field. A tel: address loses its scheme but keeps its extension, and ORG
	// gives only its first part. An ADR cut short leaves the missing parts empty.
	const ImportRow rows[] = {
		{ "TEL;TYPE=HOME,VOICE:1", kFieldHomePhone, "1" },
		{ "TEL:2", kFieldHomePhone, "2" },
		{ "TEL;TYPE=voice,pref:3", kFieldHomePhone, "3" },
		{ "TEL;TYPE=cell:4", -1, nullptr },
		{ "TEL;VALUE=uri;TYPE=work:tel:+1-418-656-9254;ext=102", kFieldWorkPhone,
		    "+1-418-656-9254;ext=102" },
		{ "TEL;TYPE=work,fax:5", kFieldFax, "5" },
		{ "item1.TEL;TYPE=\"home,voice\":6", kFieldHomePhone, "6" },
		{ "ORG:ABC\\, Inc.;North American Division;Marketing", kFieldCompany, "ABC, Inc." },
		{ "ADR;TYPE=dom,home:;;123 Main Street;Any Town;CA;91921-1234;U.S.A.", kFieldCity,
		    "Any Town" },
		{ "ADR:;;1\\; Main St", kFieldAddress, "1; Main St" },
		{ "ADR:;;1 Main St", kFieldCountry, "" },
		{ "item2.CATEGORIES:INTERNET,IETF,INDUSTRY", kFieldGroup, "INTERNET,IETF,INDUSTRY" },
		{ "EMAIL;TYPE=internet:jqpublic@xyz.dom1.com", kFieldEmail, "jqpublic@xyz.dom1.com" },
		{ "NICKNAME:Jim,Jimmie", kFieldNickname, "Jim,Jimmie" },
		{ "url:http://x.example", kFieldUrl, "http://x.example" },
	};
	for (const ImportRow& row : rows) {
		for (const char* version : { "3.0", "4.0" }) {
			std::string card = std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\nFN:Jane\r\n"
			    + row.line + "\r\nEND:VCARD\r\n";
			ContactRecord record = Import(card);
			// Begins after the name, which is "Jane" in each of these cards.
			for (int32 field = kFieldNickname; field < kPersonFieldCount; field++) {
				const char* expected = field == row.field ? row.text : "";
				bool address = row.field >= kFieldAddress && row.field <= kFieldCountry
				    && field >= kFieldAddress && field <= kFieldCountry;
				// One ADR line can fill several address fields, so for such a row only the field
				// it names is compared.
				if (address && field != row.field)
					continue;
				EXPECT_EQ(record.fields[size_t(field)], expected) << row.line << " field " << field;
			}
			// None of these is export's own form, so each is kept as it came.
			EXPECT_NE(record.kept.find(std::string("\r\n") + row.line + "\r\n"), std::string::npos)
			    << row.line << "\n"
			    << record.kept;
		}
	}
}

TEST(VCardMappingTest, NameAndNFollowEachOther)
{
	// N lists family, given, additional, prefix and suffix, while the name made from it puts the
	// prefix first and the family name before the suffix. The N is kept, so export writes it back
	// with its parts as they came.
	ContactRecord fromN = Import("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Public;John;Quinlan;Mr.;Esq.\r\n"
	                             "END:VCARD\r\n");
	EXPECT_EQ(fromN.fields[kFieldName], "Mr. John Quinlan Public Esq.");
	std::string card = Export(fromN, VCardVersion::k40);
	EXPECT_NE(card.find("\r\nFN:Mr. John Quinlan Public Esq.\r\n"), std::string::npos) << card;
	EXPECT_NE(card.find("\r\nN:Public;John;Quinlan;Mr.;Esq.\r\n"), std::string::npos) << card;

	// The other way round there is only a name to go by: the last word becomes the family name and
	// the words before it the given name.
	ContactRecord plain;
	plain.fields[kFieldName] = "Jane van Doe";
	card = Export(plain, VCardVersion::k30);
	EXPECT_NE(card.find("\r\nN:Doe;Jane van;;;\r\n"), std::string::npos) << card;
	// A derived N is not kept: it would only go stale when the name changes.
	EXPECT_EQ(Import(card).kept, "");
}

TEST(VCardMappingTest, KeptPropertiesFollowEditedFields)
{
	ContactRecord record = Import("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane\r\n"
	                              "item1.TEL;TYPE=home;X-A=b:1\r\nitem1.X-ABLABEL:Home\r\n"
	                              "ADR;TYPE=home:PO Box 7;;1 Main St;Town;;;\r\n"
	                              "EMAIL;TYPE=work:a@example.org\r\nEND:VCARD\r\n");
	// Only the value of the kept line changes; its group, type and unknown parameter stay, and so
	// does the label tied to it by "item1".
	record.fields[kFieldHomePhone] = "2";
	record.fields[kFieldAddress] = "";
	record.fields[kFieldCity] = "";
	record.fields[kFieldEmail] = "";
	std::string card = Export(record, VCardVersion::k40);
	EXPECT_NE(card.find("\r\nitem1.TEL;TYPE=home;X-A=b:2\r\n"), std::string::npos) << card;
	EXPECT_NE(card.find("\r\nitem1.X-ABLABEL:Home\r\n"), std::string::npos) << card;
	// The post office box has no field and stays; the e-mail was cleared.
	EXPECT_NE(card.find("\r\nADR;TYPE=home:PO Box 7;;;;;;\r\n"), std::string::npos) << card;
	// A line whose only value was cleared goes altogether, and its TYPE with it.
	EXPECT_EQ(card.find("EMAIL"), std::string::npos) << card;
}

TEST(VCardMappingTest, ASecondPhoneOfTheSameKindIsNotLost)
{
	std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane\r\nTEL;TYPE=home:1\r\n"
	                   "TEL;TYPE=home:2\r\nTEL:3\r\nEND:VCARD\r\n";
	ContactRecord record = Import(card);
	// The first number fills the field. The second, and the one without a type that also counts as
	// home, find it taken and live on in the kept lines.
	EXPECT_EQ(record.fields[kFieldHomePhone], "1");
	std::string exported = Export(record, VCardVersion::k40);
	for (const char* line : { "TEL;TYPE=home:1", "TEL;TYPE=home:2", "TEL:3" })
		EXPECT_NE(exported.find(std::string("\r\n") + line + "\r\n"), std::string::npos)
		    << line << "\n"
		    << exported;
	// Compares the whole record, UID included: export writes the one made at the first import, so
	// the second import does not make another.
	EXPECT_EQ(Import(exported), record);
}

TEST(VCardMappingTest, LongValuesAreKeptWhole)
{
	std::string longName(300, 'n');
	// Longer than 64 KiB, and without a single break, so the reader must join the folded lines
	// exactly for the note to be found below.
	std::string longNote(70000, 'x');
	ContactRecord record = Import("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + longName
	    + "\r\nNOTE:" + longNote + "\r\nEND:VCARD\r\n");
	EXPECT_EQ(record.fields[kFieldName], longName);
	std::string card = Export(record, VCardVersion::k30);
	ContactRecord back = Import(card);
	EXPECT_EQ(back.fields[kFieldName], longName);
	EXPECT_NE(back.kept.find(longNote), std::string::npos);
}

TEST(VCardMappingTest, UidIsKeptOrMadeFromTheCard)
{
	ContactRecord withUid
	    = Import("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nUID:abc-1\r\nEND:VCARD\r\n");
	EXPECT_EQ(withUid.uid, "abc-1");
	EXPECT_NE(Export(withUid, VCardVersion::k40).find("\r\nUID:abc-1\r\n"), std::string::npos);
	std::string bare = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nNOTE:x\r\nEND:VCARD\r\n";
	ContactRecord first = Import(bare);
	EXPECT_EQ(first.uid.compare(0, 9, "urn:uuid:"), 0);
	EXPECT_EQ(first.uid.size(), 9u + 36u);
	// The version digit of a UUID is at index 14, after eight digits, a dash, four digits and a
	// dash; the 9 skips "urn:uuid:". An 8 marks an id made from the card, the 4 below a random
	// one.
	EXPECT_EQ(first.uid[9 + 14], '8');
	// The same card gives the same id each time, so importing a card without a UID again can find
	// its contact. Another name gives another id.
	EXPECT_EQ(Import(bare).uid, first.uid);
	EXPECT_NE(
	    Import("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nNOTE:x\r\nEND:VCARD\r\n").uid, first.uid);
	std::string random = VCardMapping::NewUid();
	EXPECT_EQ(random[9 + 14], '4');
	EXPECT_NE(VCardMapping::NewUid(), random);
}

TEST(VCardMappingTest, ThePersonIconIsThePhotoUnlessOneCame)
{
	rgb_color palette[256];
	// Each entry has its own red value, so no two palette indexes share a color.
	for (int index = 0; index < 256; index++)
		palette[index] = make_color(uint8(index), uint8(255 - index), 7);
	std::string pixels(size_t(32) * 32, char(3));
	std::string png = IconPng::Encode(pixels, palette);
	ASSERT_TRUE(IconPng::IsPersonIcon(png));
	ContactRecord record;
	record.fields[kFieldName] = "Jane";
	for (VCardVersion version : { VCardVersion::k30, VCardVersion::k40 }) {
		std::string card = Export(record, version, png);
		VCard read = ReadOne(card);
		const VCardProperty* photo = read.Find("PHOTO");
		ASSERT_NE(photo, nullptr) << card;
		std::string bytes;
		std::string value = photo->value;
		// Works for both versions. In 4.0 the data follows the comma of the data: address. The 3.0
		// value has no comma, so find returns npos, adding 1 wraps to 0, and the whole value is
		// taken.
		ASSERT_TRUE(VCardText::DecodeBase64(value.substr(value.find(',') + 1), &bytes)) << card;
		EXPECT_EQ(bytes, png);
		// Our own icon is made again on export, never kept.
		EXPECT_EQ(Import(card).kept, "") << card;
	}
	const char* foreign = "PHOTO;ENCODING=b;TYPE=JPEG:MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhvcN";
	ContactRecord withPhoto = Import(
	    std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n") + foreign + "\r\nEND:VCARD\r\n");
	std::string card = Export(withPhoto, VCardVersion::k30, png);
	EXPECT_NE(card.find(std::string("\r\n") + foreign + "\r\n"), std::string::npos) << card;
	// The icon passed to Export must not join the contact's own photo as a second one.
	EXPECT_EQ(card.find("PNG"), std::string::npos) << card;
}

// The version is the one the card is written in: one test exports in it, the other goes through
// the opposite version and back.
struct Example {
	const char* name;
	const char* card;
	VCardVersion version;
};

const Example kExamples[] = {
	{ "RFC 2426 Dawson", kDawson30, VCardVersion::k30 },
	{ "RFC 2426 Howes", kHowes30, VCardVersion::k30 },
	{ "RFC 2426 properties", kProperties30, VCardVersion::k30 },
	{ "RFC 6350 Perreault", kPerreault40, VCardVersion::k40 },
	{ "RFC 6350 properties", kProperties40, VCardVersion::k40 },
};

// What export may add to a card: the N, UID and PHOTO it makes itself.
std::multiset<std::string>
Added(const std::multiset<std::string>& before, const std::multiset<std::string>& after)
{
	std::multiset<std::string> added = after;
	for (const std::string& line : before) {
		auto found = added.find(line);
		// Erases by iterator to take away one copy only. Erasing by value would drop all equal
		// lines and hide the loss of a repeated property.
		if (found != added.end())
			added.erase(found);
	}
	return added;
}

TEST(VCardMappingTest, RfcExamplesSurviveImportExportImport)
{
	for (const Example& example : kExamples) {
		VCard original = ReadOne(example.card);
		ContactRecord record = VCardMapping::FromCard(original);
		std::string exported = Export(record, example.version);
		VCard again = ReadOne(exported);
		std::multiset<std::string> before = CanonicalCard(original);
		std::multiset<std::string> after = CanonicalCard(again);
		// With the arguments swapped, Added gives what the first card had and the second lacks.
		for (const std::string& line : Added(after, before))
			ADD_FAILURE() << example.name << " lost " << line << "\n" << exported;
		for (const std::string& line : Added(before, after)) {
			// Allows only an N or UID without group or parameters, as export writes them; a
			// changed copy of a property from the card still fails.
			bool own = line.compare(0, 3, ".N:") == 0 || line.compare(0, 5, ".UID:") == 0;
			EXPECT_TRUE(own) << example.name << " gained " << line;
		}
		// A second import changes nothing.
		EXPECT_EQ(VCardMapping::FromCard(again), record) << example.name;
	}
}

TEST(VCardMappingTest, RfcExamplesSurviveTheOtherVersion)
{
	for (const Example& example : kExamples) {
		VCard original = ReadOne(example.card);
		VCardVersion other
		    = example.version == VCardVersion::k30 ? VCardVersion::k40 : VCardVersion::k30;
		std::string there = Export(VCardMapping::FromCard(original), other);
		std::string back = Export(Import(there), example.version);
		std::multiset<std::string> before = CanonicalCard(original);
		std::multiset<std::string> after = CanonicalCard(ReadOne(back));
		// Looks only for losses, since the way through two exports may add lines such as N and
		// UID.
		std::multiset<std::string> lost = Added(after, before);
		EXPECT_TRUE(lost.empty()) << example.name << " lost:\n" << Lines(lost) << back;
	}
}

TEST(VCardMappingTest, A21CardComesIntoTheFieldsAndStays)
{
	ContactRecord record = Import(kPhone21);
	EXPECT_EQ(record.fields[kFieldName], "J\xc3\xbcrgen M\xc3\xbcller");
	EXPECT_EQ(record.fields[kFieldHomePhone], "+49 30 1234");
	EXPECT_EQ(record.fields[kFieldWorkPhone], "");
	EXPECT_EQ(record.fields[kFieldFax], "+49 30 9999");
	// The literal is split because a hex escape takes in all hex digits that follow: the "e" would
	// otherwise become part of "\x9f".
	EXPECT_EQ(record.fields[kFieldAddress],
	    "Hauptstra\xc3\x9f"
	    "e 1");
	EXPECT_EQ(record.fields[kFieldZip], "10115");
	for (VCardVersion version : { VCardVersion::k30, VCardVersion::k40 }) {
		std::string card = Export(record, version);
		EXPECT_NE(card.find("Erste Zeile\\nzweite Zeile\\, mit Komma und einem langen Rest"),
		    std::string::npos)
		    << card;
		EXPECT_NE(card.find("X-CUSTOM:Gr\xc3\xbc\xc3\x9f"
		                    "e"),
		    std::string::npos)
		    << card;
		EXPECT_NE(card.find("TEL;TYPE=CELL;PREF=1:+49 170 5678"),
		    std::string::npos || card.find("TEL;TYPE=CELL,pref:+49 170 5678") != std::string::npos)
		    << card;
		ContactRecord again = Import(card);
		EXPECT_EQ(again.fields, record.fields);
		EXPECT_EQ(again.uid, record.uid);
	}
	// The loop compares only fields and UID; by way of 4.0 the kept lines must be the same as
	// well.
	EXPECT_EQ(Import(Export(record, VCardVersion::k40)), record);
}

} // namespace
