/*
 * Checks the conversion between a SettingsRecord and its message, in both directions and through
 * flattened bytes. ValidRecord and ValidMessage give a good starting point, and the tables of
 * cases then alter a fresh message and check what the reader makes of it. A second table does the
 * same with a single colour archive and IsColourArchive. A new reading rule therefore needs only a
 * new row: a change and the result expected from it.
 */
#include "prefs/SettingsRecord.h"

#include <functional>
#include <gtest/gtest.h>

#include "SettingsMessages.h"

namespace {

// The record that the other tests start from. Fields 3 and 13 are hidden, the latter being the
// last of the 14, so a shifted or shortened list of visibility values shows up. The case with some
// values false relies on exactly these two.
SettingsRecord
ValidRecord()
{
	SettingsRecord record;
	record.hasLanguage = true;
	record.language = "Deutsch";
	record.attributeNamesFromMime = true;
	record.iconVisible = true;
	record.fieldVisibility[3] = false;
	record.fieldVisibility[13] = false;
	// Seeds 0, 20 and so on up to 180 stay within a colour component's range and tell the entries
	// apart by their red.
	for (int32 i = 0; i < kPreviousCount; i++)
		record.previous.push_back(ColourArchive(i * 20));
	return record;
}

// Uses EXPECT because googletest's ASSERT macros can't be used in a function that returns a value.
// A failed write is reported, but the message is still returned.
BMessage
ValidMessage()
{
	BMessage message;
	EXPECT_EQ(WriteSettingsMessage(ValidRecord(), &message), B_OK);
	return message;
}

TEST(SettingsRecord, WritesTheFiveFieldsInOrder)
{
	BMessage message = ValidMessage();
	EXPECT_EQ(message.what, 0u);
	struct Expected {
		const char* name;
		type_code type;
		int32 count;
	};
	const Expected expected[] = { { "GUI Language", B_STRING_TYPE, 1 },
		{ "attribute_names_from_mime", B_BOOL_TYPE, 1 }, { "icon_visible", B_BOOL_TYPE, 1 },
		{ "field_visibility", B_BOOL_TYPE, 14 }, { "previous", B_MESSAGE_TYPE, 10 } };
	// Fatal, because the loop below relies on there being five names.
	ASSERT_EQ(message.CountNames(), 5);
	for (int32 i = 0; i < 5; i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		// With B_ANY_TYPE the index runs over all names in the message, so index i pins the
		// position of a field as well as its name. The count is the number of values under that
		// name, 14 for field_visibility.
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, expected[i].name) << "field " << i;
		EXPECT_EQ(type, expected[i].type) << name;
		EXPECT_EQ(count, expected[i].count) << name;
	}
	// Starts as the opposite of what is expected, so the false must come from the message.
	bool visible = true;
	ASSERT_EQ(message.FindBool("field_visibility", 3, &visible), B_OK);
	EXPECT_FALSE(visible);
}

TEST(SettingsRecord, RoundTripsThroughBytes)
{
	std::string bytes;
	ASSERT_EQ(ValidMessage().Flatten(&bytes), B_OK);
	SettingsRecord read;
	ASSERT_EQ(UnflattenSettings(bytes, &read), B_OK);
	SettingsRecord written = ValidRecord();
	EXPECT_TRUE(read.hasLanguage);
	EXPECT_EQ(read.language, "Deutsch");
	EXPECT_TRUE(read.attributeNamesFromMime);
	EXPECT_TRUE(read.iconVisible);
	EXPECT_EQ(read.fieldVisibility, written.fieldVisibility);
	// Fatal, since the loop below indexes the vector up to this size.
	ASSERT_EQ(read.previous.size(), size_t(kPreviousCount));
	for (int32 i = 0; i < kPreviousCount; i++)
		EXPECT_EQ(read.previous[i].GetInt32("red", -1), (i * 20) % 256) << "entry " << i;
}

TEST(SettingsRecord, RefusesToWriteWithoutTenColourSets)
{
	SettingsRecord record = ValidRecord();
	// Leaves nine sets, one fewer than the writer accepts.
	record.previous.pop_back();
	BMessage message;
	EXPECT_EQ(WriteSettingsMessage(record, &message), B_BAD_VALUE);
}

TEST(SettingsRecord, NonMessageBytesLeaveTheRecordAlone)
{
	SettingsRecord record;
	record.language = "kept";
	// Empty input, short text and 64 bytes of 0xff. All three go into the same record, so its
	// language has to survive each failed read.
	for (const std::string& bytes :
	    { std::string(), std::string("garbage bytes"), std::string(64, '\xff') }) {
		EXPECT_NE(UnflattenSettings(bytes, &record), B_OK) << bytes.size() << " bytes";
		EXPECT_EQ(record.language, "kept");
	}
}

// One reading rule: a change to a valid message and what is read from it.
struct RuleCase {
	const char* what;
	std::function<void(BMessage*)> change;
	// Runs on a record that was fresh before the read, and makes its own expectations.
	std::function<void(const SettingsRecord&)> check;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. Without it a failing case would be shown as the raw bytes of the struct.
void
PrintTo(const RuleCase& c, std::ostream* out)
{
	*out << c.what;
}

class SettingsReadingRuleTest : public testing::TestWithParam<RuleCase> { };

// Each case gets its own valid message, so a change can't leak into the next one. Only the
// resulting record is judged.
TEST_P(SettingsReadingRuleTest, FallsBackField)
{
	BMessage message = ValidMessage();
	GetParam().change(&message);
	SettingsRecord record;
	ReadSettingsMessage(message, &record);
	GetParam().check(record);
}

void
ExpectAllVisible(const SettingsRecord& record)
{
	for (int32 i = 0; i < kFieldCount; i++)
		EXPECT_TRUE(record.fieldVisibility[i]) << "field " << i;
}

INSTANTIATE_TEST_SUITE_P(Rules, SettingsReadingRuleTest,
    testing::Values(RuleCase { "no language", [](BMessage* m) { m->RemoveName("GUI Language"); },
                        [](const SettingsRecord& r) { EXPECT_FALSE(r.hasLanguage); } },
        RuleCase { "language of another type",
            [](BMessage* m) {
	            // The name has to go first: a BMessage field holds values of one type, so an int32
	            // can't be added to an existing string field.
	            m->RemoveName("GUI Language");
	            m->AddInt32("GUI Language", 7);
            },
            [](const SettingsRecord& r) { EXPECT_FALSE(r.hasLanguage); } },
        RuleCase { "no icon_visible hides the panel",
            [](BMessage* m) { m->RemoveName("icon_visible"); },
            [](const SettingsRecord& r) { EXPECT_FALSE(r.iconVisible); } },
        RuleCase { "icon_visible of another type",
            [](BMessage* m) {
	            m->RemoveName("icon_visible");
	            m->AddInt32("icon_visible", 1);
            },
            [](const SettingsRecord& r) { EXPECT_FALSE(r.iconVisible); } },
        RuleCase { "no attribute_names_from_mime",
            [](BMessage* m) { m->RemoveName("attribute_names_from_mime"); },
            [](const SettingsRecord& r) { EXPECT_FALSE(r.attributeNamesFromMime); } },
        RuleCase { "14 visibility values, some false", [](BMessage*) {},
            [](const SettingsRecord& r) {
	            // The unchanged message: all fields are visible except the two that ValidRecord
	            // hides.
	            for (int32 i = 0; i < kFieldCount; i++)
		            EXPECT_EQ(r.fieldVisibility[i], i != 3 && i != 13) << "field " << i;
            } },
        RuleCase { "13 visibility values", [](BMessage* m) { ReplaceVisibility(m, 13, false); },
            ExpectAllVisible },
        RuleCase { "15 visibility values", [](BMessage* m) { ReplaceVisibility(m, 15, false); },
            ExpectAllVisible },
        RuleCase { "no visibility values", [](BMessage* m) { m->RemoveName("field_visibility"); },
            ExpectAllVisible },
        RuleCase { "14 visibility values of another type",
            [](BMessage* m) {
	            // The count of 14 is right and only the type is wrong. Were the zeros taken as
	            // false, every field would be hidden and the check would fail.
	            m->RemoveName("field_visibility");
	            for (int32 i = 0; i < 14; i++)
		            m->AddInt32("field_visibility", 0);
            },
            ExpectAllVisible },
        RuleCase { "9 previous sets", [](BMessage* m) { ReplacePrevious(m, 9); },
            [](const SettingsRecord& r) { EXPECT_TRUE(r.previous.empty()); } },
        RuleCase { "11 previous sets", [](BMessage* m) { ReplacePrevious(m, 11); },
            [](const SettingsRecord& r) { EXPECT_TRUE(r.previous.empty()); } },
        RuleCase { "10 previous values of another type",
            [](BMessage* m) {
	            // Ten values again, so that the type and not the count is what makes the list
	            // unusable.
	            m->RemoveName("previous");
	            for (int32 i = 0; i < 10; i++)
		            m->AddString("previous", "red");
            },
            [](const SettingsRecord& r) { EXPECT_TRUE(r.previous.empty()); } },
        RuleCase { "one previous set that is no colour archive",
            [](BMessage* m) {
	            BMessage bad = ColourArchive(0);
	            // Greens 10, 256, 50: one component just past 255 is enough to spoil the set.
	            bad.ReplaceInt32("green", 1, 256);
	            m->ReplaceMessage("previous", 4, &bad);
	            BMessage missing = ColourArchive(0);
	            missing.RemoveName("blue");
	            m->ReplaceMessage("previous", 6, &missing);
            },
            [](const SettingsRecord& r) {
	            // A wrong count drops the whole list, but a bad set in a list of ten only becomes
	            // an empty message in its place. Entries 4 and 6 are empty and the other eight
	            // keep their positions.
	            ASSERT_EQ(r.previous.size(), 10u);
	            for (int32 i = 0; i < kPreviousCount; i++)
		            EXPECT_EQ(r.previous[i].IsEmpty(), i == 4 || i == 6) << "entry " << i;
            } }));

struct ArchiveCase {
	const char* what;
	std::function<void(BMessage*)> change;
	bool usable;
};

void
PrintTo(const ArchiveCase& c, std::ostream* out)
{
	*out << c.what;
}

class ColourArchiveTest : public testing::TestWithParam<ArchiveCase> { };

// Seed 250 keeps the unchanged archive within range, so a refusal comes from the case's own
// change.
TEST_P(ColourArchiveTest, ChecksTheNineComponents)
{
	BMessage archive = ColourArchive(250);
	GetParam().change(&archive);
	EXPECT_EQ(IsColourArchive(archive), GetParam().usable);
}

// Each of the three colour names must hold exactly three int32 values from 0 to 255, while
// have_icon may be absent.
INSTANTIATE_TEST_SUITE_P(Archives, ColourArchiveTest,
    testing::Values(ArchiveCase { "complete", [](BMessage*) {}, true },
        ArchiveCase { "without have_icon", [](BMessage* a) { a->RemoveName("have_icon"); }, true },
        ArchiveCase { "two reds", [](BMessage* a) { a->RemoveData("red", 2); }, false },
        ArchiveCase { "four blues", [](BMessage* a) { a->AddInt32("blue", 1); }, false },
        ArchiveCase { "green of -1", [](BMessage* a) { a->ReplaceInt32("green", 0, -1); }, false },
        ArchiveCase { "red of 256", [](BMessage* a) { a->ReplaceInt32("red", 2, 256); }, false },
        ArchiveCase { "red as strings",
            [](BMessage* a) {
	            // Three strings, each a number in range as text: the count fits, but the type
	            // doesn't.
	            a->RemoveName("red");
	            for (int32 i = 0; i < 3; i++)
		            a->AddString("red", "255");
            },
            false },
        ArchiveCase { "empty", [](BMessage* a) { a->MakeEmpty(); }, false }));

} // namespace
