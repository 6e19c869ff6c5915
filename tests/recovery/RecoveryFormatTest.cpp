// The recovery file's bytes: what Encode writes, that Decode gives it back
// whatever the values hold, and that every kind of damage is refused with
// a reason instead of half a person.
#include "recovery/RecoveryFormat.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A fixed owner of 65 bytes. The expected layout below spells out both the text and that length,
// so they have to change together.
std::string
Owner()
{
	return "d099b5dc-6bc4-43df-8396-d92be10ec8c7 pid:[4026531836] 4242 123456";
}

// The owner's entry as Encode writes it.
std::string
OwnerEntry()
{
	// Leaves out the line end that follows the value. A case that removes the whole entry has to
	// add it to the text it searches for.
	return "owner " + std::to_string(Owner().size()) + "\n" + Owner();
}

RecoveryRecord
Ada()
{
	RecoveryRecord record;
	// Only name and city are filled, so the other twelve fields show how empty values are written.
	record.fields[kFieldName] = "Ada Lovelace";
	record.fields[kFieldCity] = "London";
	record.colours = { RecoveryColour { 255, 203, 0 }, RecoveryColour { 255, 101, 0 },
		RecoveryColour { 206, 48, 0 } };
	record.path = "/home/ada/people/Ada";
	return record;
}

// Replaces the first occurrence of from in text.
std::string
Replaced(std::string text, const std::string& from, const std::string& to)
{
	size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	// If the text isn't found, the failure has been reported above and the text is returned
	// unchanged. Calling replace with npos would throw instead.
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

TEST(RecoveryFormatTest, WritesTheDocumentedLayout)
{
	RecoveryRecord record = Ada();
	// Each length counts the bytes of the value without the line end after it: London is 6 and the
	// nine colour numbers with their blanks are 28. An empty field has length 0 and is followed by
	// an empty line.
	std::string expected
	    = "People.zem recovery 1\n"
	      "owner 65\nd099b5dc-6bc4-43df-8396-d92be10ec8c7 pid:[4026531836] 4242 123456\n"
	      "file 20\n/home/ada/people/Ada\n"
	      "colours 28\n255 203 0 255 101 0 206 48 0\n"
	      "META:name 12\nAda Lovelace\n"
	      "META:nickname 0\n\n"
	      "META:company 0\n\n"
	      "META:address 0\n\n"
	      "META:city 6\nLondon\n"
	      "META:state 0\n\nMETA:zip 0\n\nMETA:country 0\n\nMETA:hphone 0\n\n"
	      "META:wphone 0\n\nMETA:fax 0\n\nMETA:email 0\n\nMETA:url 0\n\n"
	      "META:group 0\n\n"
	      "end\n";
	EXPECT_EQ(RecoveryFormat::Encode(record, Owner()), expected);
	record.path.clear();
	EXPECT_EQ(RecoveryFormat::Encode(record, Owner()).find("file "), std::string::npos)
	    << "a person without a file has no file entry";
}

TEST(RecoveryFormatTest, ValuesComeBackWhateverTheyHold)
{
	// Several values contain what looks like structure, such as line ends, the end marker or
	// another entry's header. They can only come back whole if the length, and not the content,
	// decides where a value ends.
	const struct {
		const char* what;
		std::function<void(RecoveryRecord*)> change;
	} cases[] = {
		{ "as it is", [](RecoveryRecord*) {} },
		{ "no file", [](RecoveryRecord* r) { r->path.clear(); } },
		{ "all empty", [](RecoveryRecord* r) { *r = RecoveryRecord(); } },
		{ "line ends and the end marker inside a value",
		    [](RecoveryRecord* r) { r->fields[kFieldAddress] = "1 Main St\nend\nMETA:zip 3\n"; } },
		{ "UTF-8 and blanks", [](RecoveryRecord* r) { r->fields[kFieldName] = "  Émilie  李 "; } },
		{ "a path with blanks and line ends",
		    [](RecoveryRecord* r) { r->path = "/home/a b/people/\nAda L"; } },
		{ "extreme colours",
		    [](RecoveryRecord* r) {
		        // Both ends of the range, and numbers of one and three digits side by side.
		        r->colours = { RecoveryColour { 0, 0, 0 }, RecoveryColour { 255, 255, 255 },
			        RecoveryColour { 1, 254, 9 } };
		    } },
		{ "a long group list",
		    [](RecoveryRecord* r) { r->fields[kFieldGroup] = std::string(60000, 'g'); } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		RecoveryRecord record = Ada();
		c.change(&record);
		RecoveryRecord read;
		std::string owner;
		std::string why;
		ASSERT_EQ(
		    RecoveryFormat::Decode(RecoveryFormat::Encode(record, Owner()), &read, &owner, &why),
		    B_OK)
		    << why;
		// Compares the whole record, so a value that spilled into a neighbouring field is noticed
		// too. The owner isn't part of the record and is checked separately.
		EXPECT_EQ(read, record);
		EXPECT_EQ(owner, Owner());
	}
}

TEST(RecoveryFormatTest, DamageIsRefusedWithAReason)
{
	const std::string good = RecoveryFormat::Encode(Ada(), Owner());
	// Where a case is about the value, its length is kept right so that the damage gets past the
	// length check: eight colour numbers take 26 bytes, and a second blank makes 29. Where the
	// length itself is wrong, the value stays: with 5 for London an n stands where the line end
	// should be, and with 13 for the name the line end is swallowed.
	const struct {
		const char* what;
		// A std::string, since some cases hold a NUL. Those replacements are built with an
		// explicit size, 13 for the path and 6 for London, because a plain literal would end at
		// the NUL. The control byte is a literal of its own, as the hex escape would otherwise
		// take in the digits of 4242.
		std::string bytes;
		// Only a part of the expected message, so the rest of its wording may change.
		const char* reason;
	} cases[] = {
		{ "nothing", "", "not a recovery file" },
		{ "another program's file", "[Desktop Entry]\nName=x\n", "not a recovery file" },
		{ "a later version", Replaced(good, "recovery 1", "recovery 2"), "not a recovery file" },
		{ "cut inside a value", good.substr(0, good.find("Lovelace")), "cut short" },
		{ "cut before its end", good.substr(0, good.size() - 4), "cut short" },
		{ "bytes after the end", good + "x", "follow its end" },
		{ "a length that is no number", Replaced(good, "META:city 6", "META:city six"),
		    "damaged length" },
		{ "a signed length", Replaced(good, "META:city 6", "META:city +6"), "damaged length" },
		{ "a length beyond the limit", Replaced(good, "META:city 6", "META:city 9999999"),
		    "damaged length" },
		{ "an entry without a length", Replaced(good, "META:city 6\n", "META:city\n"),
		    "no length" },
		{ "a length too short", Replaced(good, "META:city 6", "META:city 5"),
		    "does not end where" },
		{ "a length too long", Replaced(good, "META:name 12", "META:name 13"),
		    "does not end where" },
		{ "an unknown entry", Replaced(good, "META:city 6", "META:planet 6"), "unknown entry" },
		{ "an unknown entry of raw bytes", Replaced(good, "META:city 6", "\x01\xff 6"),
		    "unreadable one" },
		{ "a field twice", Replaced(good, "META:city 6", "META:name 6"), "comes twice" },
		{ "a missing field", Replaced(good, "META:url 0\n\n", ""), "lacks the field META:url" },
		{ "no owner", Replaced(good, OwnerEntry() + "\n", ""), "no owner" },
		{ "an empty owner", Replaced(good, OwnerEntry(), "owner 0\n"), "\"owner\" is damaged" },
		{ "an owner of two lines", Replaced(good, " 4242 ", "\n4242 "), "\"owner\" is damaged" },
		{ "an owner with a control byte",
		    Replaced(good, " 4242 ",
		        "\x1b"
		        "4242 "),
		    "\"owner\" is damaged" },
		{ "no colours", Replaced(good, "colours 28\n255 203 0 255 101 0 206 48 0\n", ""),
		    "no colours" },
		{ "eight colour numbers",
		    Replaced(good, "colours 28\n255 203 0 255 101 0 206 48 0",
		        "colours 26\n255 203 0 255 101 0 206 48"),
		    "\"colours\" is damaged" },
		{ "a colour beyond 255", Replaced(good, "255 203 0 ", "256 203 0 "),
		    "\"colours\" is damaged" },
		{ "a negative colour", Replaced(good, "255 203 0 ", "-55 203 0 "),
		    "\"colours\" is damaged" },
		{ "colours with two blanks",
		    Replaced(good, "colours 28\n255 203 0 255", "colours 29\n255 203  0 255"),
		    "\"colours\" is damaged" },
		{ "a relative path", Replaced(good, "file 20\n/home", "file 20\nxhome"),
		    "\"file\" is damaged" },
		{ "a path with a NUL", Replaced(good, "file 20\n/home", std::string("file 20\n/h\0me", 13)),
		    "\"file\" is damaged" },
		{ "a field with a NUL", Replaced(good, "London", std::string("Lon\0on", 6)),
		    "\"META:city\" is damaged" },
		{ "far too large", good + std::string(RecoveryFormat::kMaxFileSize, ' '), "far too large" },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		RecoveryRecord record;
		std::string owner;
		std::string why;
		EXPECT_EQ(RecoveryFormat::Decode(c.bytes, &record, &owner, &why), B_BAD_DATA);
		// The status is the same for all kinds of damage, so only the reason shows that the
		// intended check refused the bytes and not an earlier one.
		EXPECT_NE(why.find(c.reason), std::string::npos) << why;
	}
}

} // namespace
