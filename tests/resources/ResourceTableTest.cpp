/*
 * Checks a BResources table held in memory: entries go in with a type, an id, a name and bytes,
 * and are found again by type and id, by type and name, or by a running index. Each test builds a
 * table of its own, so none depends on another. The failing paths are pinned as closely as the
 * good ones: which error a refused add returns, and that it leaves the count alone.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include <storage/Resources.h>

namespace {

constexpr type_code kText = B_STRING_TYPE;
constexpr type_code kPicture = FourCC("BBMP");

// The stored size counts the closing NUL, so "hello" takes 6 bytes and the loaded data can be
// compared as a C string. A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void
AddText(BResources& table, int32 id, const char* name, const char* text)
{
	ASSERT_EQ(table.AddResource(kText, id, text, strlen(text) + 1, name), B_OK) << name;
}

} // namespace

TEST(ResourceTableTest, LookupByIdAndByName)
{
	BResources table;
	AddText(table, 7, "greeting", "hello");
	size_t length = 0;
	const char* byId = static_cast<const char*>(table.LoadResource(kText, 7, &length));
	ASSERT_NE(byId, nullptr);
	EXPECT_STREQ(byId, "hello");
	EXPECT_EQ(length, 6u);
	// Compares addresses, not text: both lookups must lead to the same stored bytes.
	EXPECT_EQ(table.LoadResource(kText, "greeting", &length), byId);

	const char* name = nullptr;
	EXPECT_TRUE(table.GetResourceInfo(kText, 7, &name, &length));
	EXPECT_STREQ(name, "greeting");
	int32 id = 0;
	EXPECT_TRUE(table.GetResourceInfo(kText, "greeting", &id, &length));
	EXPECT_EQ(id, 7);
}

TEST(ResourceTableTest, MissingResources)
{
	BResources table;
	AddText(table, 7, "greeting", "hello");
	// Starts at 99 so that the first failed lookup has to write the 0 itself.
	size_t length = 99;
	// The id and the name of a row are looked up separately, so each must miss by itself. The
	// names differ from "greeting" by a capital, by a trailing space or by being empty; the
	// kPicture row has the right id and name under the wrong type.
	struct Case {
		type_code type;
		int32 id;
		const char* name;
	} cases[] = {
		{ kText, 8, "Greeting" },
		{ kPicture, 7, "greeting" },
		{ kText, -7, "greeting " },
		{ kText, 0, "" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(table.LoadResource(c.type, c.id, &length), nullptr) << c.id;
		EXPECT_EQ(length, 0u);
		EXPECT_EQ(table.LoadResource(c.type, c.name, &length), nullptr) << c.name;
		EXPECT_FALSE(table.HasResource(c.type, c.id));
		EXPECT_FALSE(table.HasResource(c.type, c.name));
		EXPECT_FALSE(table.GetResourceInfo(c.type, c.id, nullptr, nullptr));
	}
	EXPECT_EQ(table.LoadResource(kText, static_cast<const char*>(nullptr), &length), nullptr);
}

TEST(ResourceTableTest, IdsAndNamesAreUniquePerType)
{
	BResources table;
	AddText(table, 1, "Cancel", "Cancel");
	const char text[] = "x";
	// Each refused add clashes in one thing only: here the id 1 with a new name, next the name
	// "Cancel" with a new id.
	EXPECT_EQ(table.AddResource(kText, 1, text, 2, "other"), B_FILE_EXISTS);
	EXPECT_EQ(table.AddResource(kText, 2, text, 2, "Cancel"), B_FILE_EXISTS);
	// Another type may use both: a text and a picture may read alike.
	EXPECT_EQ(table.AddResource(kPicture, 1, text, 2, "Cancel"), B_OK);
	EXPECT_STREQ(static_cast<const char*>(table.LoadResource(kText, "Cancel", nullptr)), "Cancel");
	EXPECT_STREQ(static_cast<const char*>(table.LoadResource(kPicture, "Cancel", nullptr)), "x");
	EXPECT_EQ(table.CountResources(), 2);
}

TEST(ResourceTableTest, BytesAreCopied)
{
	BResources table;
	char data[] = "abc";
	ASSERT_EQ(table.AddResource(kText, 1, data, sizeof(data), "a"), B_OK);
	data[0] = 'z';
	EXPECT_STREQ(static_cast<const char*>(table.LoadResource(kText, 1, nullptr)), "abc");
}

TEST(ResourceTableTest, EmptyResourceIsNotMissing)
{
	BResources table;
	ASSERT_EQ(table.AddResource(kText, 1, nullptr, 0, "empty"), B_OK);
	size_t length = 5;
	// A missing resource loads as null, so an empty one needs a pointer that is not null beside
	// its length of 0.
	EXPECT_NE(table.LoadResource(kText, "empty", &length), nullptr);
	EXPECT_EQ(length, 0u);
	EXPECT_EQ(table.AddResource(kText, 2, nullptr, 4, "broken"), B_BAD_VALUE);
}

TEST(ResourceTableTest, ReadOnlyRefusesChanges)
{
	BResources table;
	AddText(table, 1, "a", "a");
	table.SetReadOnly();
	EXPECT_TRUE(table.IsReadOnly());
	// Id and name are both new, which leaves the read-only state as the reason for the refusal.
	EXPECT_EQ(table.AddResource(kText, 2, "b", 2, "b"), B_NOT_ALLOWED);
	EXPECT_EQ(table.CountResources(), 1);
}

TEST(ResourceTableTest, EnumerationIsInTypeAndIdOrder)
{
	BResources table;
	// Added as 30, 10, 5, 20, so a table that merely kept the order of adding would fail.
	AddText(table, 30, "c", "c");
	AddText(table, 10, "a", "a");
	ASSERT_EQ(table.AddResource(kPicture, 5, "p", 2, "p"), B_OK);
	AddText(table, 20, "b", "b");
	EXPECT_EQ(table.CountResources(kText), 3);
	EXPECT_EQ(table.CountResources(kPicture), 1);

	// 'BBMP' sorts before 'CSTR'.
	const std::pair<type_code, int32> expected[]
	    = { { kPicture, 5 }, { kText, 10 }, { kText, 20 }, { kText, 30 } };
	for (int32 i = 0; i < 4; i++) {
		type_code type = 0;
		int32 id = 0;
		ASSERT_TRUE(table.GetResourceInfo(i, &type, &id, nullptr, nullptr)) << i;
		EXPECT_EQ(type, expected[i].first) << i;
		EXPECT_EQ(id, expected[i].second) << i;
	}
	// With four entries the valid indices are 0 to 3; 4 and -1 are the nearest ones outside.
	EXPECT_FALSE(table.GetResourceInfo(4, nullptr, nullptr, nullptr, nullptr));
	EXPECT_FALSE(table.GetResourceInfo(-1, nullptr, nullptr, nullptr, nullptr));
}
