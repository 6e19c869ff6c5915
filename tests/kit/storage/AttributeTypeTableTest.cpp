// The table of recorded type codes: its byte form and the types names imply.
#include <gtest/gtest.h>

#include <storage/AttributeTypeTable.h>

namespace {

// Builds the expected byte form by hand and holds the table's own reading and writing against it.
// Entry gives one record, the name, a NUL and four type bytes, and kVersion stands once in front
// of all records. The tests pass such strings to Unflatten and compare them with what Flatten
// returns, so a change of format shows up even if both methods change together. Names without a
// record fall back to the implied type.
std::string
Entry(const std::string& name, type_code type)
{
	std::string bytes = name + '\0';
	// The shift runs 24, 16, 8, 0, so the highest byte comes first on any machine: 0x41424344 is
	// appended as "ABCD".
	for (int shift = 24; shift >= 0; shift -= 8)
		bytes += char(uint8(type >> shift));
	return bytes;
}

const std::string kVersion(1, char(AttributeTypeTable::kVersion));

TEST(AttributeTypeTableTest, ImpliedTypes)
{
	const struct {
		const char* name;
		type_code type;
	} cases[] = {
		{ "META:name", B_STRING_TYPE },
		{ "META:", B_STRING_TYPE },
		{ "META:anything else", B_STRING_TYPE },
		{ "meta:name", B_RAW_TYPE },
		{ "BEOS:TYPE", B_MIME_STRING_TYPE },
		{ "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE },
		{ "BEOS:M:STD_ICON", B_MINI_ICON_TYPE },
		{ "BEOS:OTHER", B_RAW_TYPE },
		{ "comment", B_RAW_TYPE },
	};
	for (const auto& row : cases)
		EXPECT_EQ(AttributeTypeTable::ImpliedType(row.name), row.type) << row.name;
}

TEST(AttributeTypeTableTest, FlattenRoundTrip)
{
	AttributeTypeTable table;
	EXPECT_TRUE(table.SetType("count", B_INT32_TYPE));
	EXPECT_TRUE(table.SetType("META:zip", B_INT32_TYPE));
	// SetType returns whether the table changed: the same type again is no change, while the next
	// line's new type is.
	EXPECT_FALSE(table.SetType("count", B_INT32_TYPE));
	EXPECT_TRUE(table.SetType("count", B_INT64_TYPE));
	// The implied type is no entry.
	EXPECT_FALSE(table.SetType("raw", B_RAW_TYPE));
	std::string bytes = table.Flatten();
	EXPECT_EQ(bytes, kVersion + Entry("count", B_INT64_TYPE) + Entry("META:zip", B_INT32_TYPE));

	AttributeTypeTable read;
	ASSERT_EQ(read.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(read, table);
	EXPECT_EQ(read.TypeOf("count"), B_INT64_TYPE);
	EXPECT_EQ(read.TypeOf("META:name"), B_STRING_TYPE);

	// Setting a name back to its implied type drops its record. With "count" removed too, nothing
	// is left, and an empty table flattens to no bytes at all, not even the version.
	EXPECT_TRUE(read.SetType("META:zip", B_STRING_TYPE));
	EXPECT_TRUE(read.Remove("count"));
	EXPECT_FALSE(read.Remove("count"));
	EXPECT_TRUE(read.IsEmpty());
	EXPECT_EQ(read.Flatten(), "");
}

TEST(AttributeTypeTableTest, DamagedBytesKeepWhatCameBefore)
{
	const std::string good = Entry("a", B_INT32_TYPE);
	// Reading stops at the first bad record and reports it, but the records before it stay. An
	// unknown version is refused before any record is read.
	const struct {
		const char* what;
		std::string bytes;
		status_t status;
		bool keepsFirst;
	} cases[] = {
		{ "empty", "", B_OK, false },
		{ "version only", kVersion, B_OK, false },
		{ "unknown version", "\x02" + good, B_UNSUPPORTED_VERSION, false },
		{ "type cut short", kVersion + good + "b" + '\0' + "\x01\x02", B_BAD_DATA, true },
		{ "name without end", kVersion + good + "bbbb", B_BAD_DATA, true },
		{ "empty name", kVersion + good + '\0' + "ABCD", B_BAD_DATA, true },
		{ "sound", kVersion + good, B_OK, true },
	};
	for (const auto& row : cases) {
		AttributeTypeTable table;
		// This entry is in none of the inputs, so it must be gone after each Unflatten, failed
		// ones included.
		table.SetType("stale", B_BOOL_TYPE);
		EXPECT_EQ(table.Unflatten(row.bytes.data(), row.bytes.size()), row.status) << row.what;
		EXPECT_EQ(table.TypeOf("a"), row.keepsFirst ? B_INT32_TYPE : B_RAW_TYPE) << row.what;
		EXPECT_EQ(table.TypeOf("stale"), B_RAW_TYPE) << row.what;
	}
}

TEST(AttributeTypeTableTest, RepeatedNamesKeepTheLastType)
{
	std::string bytes = kVersion + Entry("a", B_INT32_TYPE) + Entry("a", B_BOOL_TYPE);
	AttributeTypeTable table;
	ASSERT_EQ(table.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(table.TypeOf("a"), B_BOOL_TYPE);
	EXPECT_EQ(table.Flatten(), kVersion + Entry("a", B_BOOL_TYPE));
}

} // namespace
