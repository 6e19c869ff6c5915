/*
 * Exercises the reader that turns lines of an attribute name, a TAB and a public name into string
 * fields of a BMessage. The parser runs over a table of byte strings, each parsed into a fresh
 * message that JoinPairs flattens to one string for comparison. Two further tests go through real
 * paths: one reads the shipped record, the other expects errors and an empty message.
 */
#include "prefs/AttributeRecord.h"

#include <gtest/gtest.h>

#include <app/Message.h>

#include "SettingsFolderFixture.h"

namespace {

using namespace std::string_literals;

const char* const kAttributeNames[] = { "META:name", "META:nickname", "META:company",
	"META:address", "META:city", "META:state", "META:zip", "META:country", "META:hphone",
	"META:wphone", "META:fax", "META:email", "META:url", "META:group" };

TEST(AttributeRecord, ShippedRecordNamesEveryPersonAttribute)
{
	std::string path = FindAttributeRecord();
	ASSERT_FALSE(path.empty());
	BMessage names;
	ASSERT_EQ(ReadAttributeRecord(path.c_str(), &names), B_OK);
	for (const char* attribute : kAttributeNames) {
		// A missing attribute gives the default, nullptr. The parser keeps an empty public name,
		// so being present is not enough and the length is checked as well.
		const char* publicName = names.GetString(attribute, nullptr);
		ASSERT_NE(publicName, nullptr) << attribute;
		EXPECT_GT(strlen(publicName), 0u) << attribute;
	}
}

struct RecordCase {
	const char* what;
	// A std::string rather than a C string, so that a case can hold a NUL byte; such cases use the
	// s suffix, which keeps what follows the NUL.
	std::string bytes;
	// Expected pairs in order, as "name=public" joined by "|".
	const char* pairs;
};

void
PrintTo(const RecordCase& c, std::ostream* out)
{
	*out << c.what;
}

std::string
JoinPairs(const BMessage& names)
{
	// Pairs come out by field and then by value, so a name given twice would list its values side
	// by side, not at their places in the record.
	std::string joined;
	for (int32 i = 0; i < names.CountNames(); i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		names.GetInfo(B_STRING_TYPE, i, &name, &type, &count);
		for (int32 j = 0; j < count; j++) {
			const char* value = nullptr;
			names.FindString(name, j, &value);
			joined += std::string(joined.empty() ? "" : "|") + name + "=" + value;
		}
	}
	return joined;
}

class ParseAttributeRecordTest : public testing::TestWithParam<RecordCase> { };

TEST_P(ParseAttributeRecordTest, ReadsPairsInOrder)
{
	BMessage names;
	ParseAttributeRecord(GetParam().bytes, &names);
	EXPECT_EQ(JoinPairs(names), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(Records, ParseAttributeRecordTest,
    testing::Values(RecordCase { "empty", "", "" },
        RecordCase {
            "two lines", "META:name\tName\nMETA:city\tTown\n", "META:name=Name|META:city=Town" },
        RecordCase { "no final line end", "META:name\tName", "META:name=Name" },
        RecordCase { "CRLF line ends", "META:name\tName\r\nMETA:zip\tZIP\r\n",
            "META:name=Name|META:zip=ZIP" },
        RecordCase { "comments and blank lines", "# header\n\n#META:zip\tZIP\nMETA:fax\tFax\n",
            "META:fax=Fax" },
        RecordCase {
            "blanks are part of the names", "META:url\t Web  Page \n", "META:url= Web  Page " },
        RecordCase { "only the first TAB splits", "META:email\tMail\tAddress\n",
            "META:email=Mail\tAddress" },
        RecordCase { "no TAB or no name is skipped", "META:name Name\n\tOrphan\nMETA:fax\tFax\n",
            "META:fax=Fax" },
        RecordCase { "an empty public name is kept", "META:state\t\n", "META:state=" },
        RecordCase { "a NUL in a name skips its line", "META:na\0me\tLabel\nMETA:city\tCity\n"s,
            "META:city=City" },
        RecordCase { "a NUL in a public name skips its line", "META:zip\tZ\0IP\nMETA:fax\tFax\n"s,
            "META:fax=Fax" },
        RecordCase { "more than the Person attributes",
            "META:name\tName\nMETA:birthday\tBirthday\n",
            "META:name=Name|META:birthday=Birthday" }));

TEST_F(SettingsFolderFixture, UnreadableRecordIsAnError)
{
	BMessage names;
	EXPECT_EQ(ReadAttributeRecord((Root() + "/absent").c_str(), &names), B_ENTRY_NOT_FOUND);
	// The root exists but is a folder, so the read has to fail for another reason than a missing
	// entry; which error it gives is left open.
	EXPECT_NE(ReadAttributeRecord(Root().c_str(), &names), B_OK);
	EXPECT_TRUE(names.IsEmpty());
}

} // namespace
