// Attributes of a node: round trips with their type codes, values set and
// read by the standard xattr tools, listing, and the errors of the system.
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include <storage/AttributeIO.h>
#include <storage/Node.h>
#include <storage/StorageIO.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Checks attributes through BNode and compares several of them with the raw xattrs, so that the
// kit's view and that of other tools are both covered. ReadWhole fetches a value by the size and
// type that GetAttrInfo reports and turns failures into marker strings. A type the name already
// implies needs no record; another type goes into a table in an xattr of its own, written before
// the value. Several cases therefore follow one name through a change of type, a removal or a
// failed write, and check that value and type still belong together.
std::string
ReadWhole(const BNode& node, const char* name)
{
	attr_info info;
	if (node.GetAttrInfo(name, &info) != B_OK)
		return "<missing>";
	std::string value(size_t(info.size), '\0');
	ssize_t read = node.ReadAttr(name, info.type, 0, value.data(), value.size());
	if (read < 0)
		return "<error>";
	value.resize(size_t(read));
	return value;
}

struct RoundTrip {
	const char* what;
	const char* name;
	type_code type;
	// Built with an explicit length where the value holds NULs, at which a plain literal would be
	// cut short.
	std::string bytes;
};

class AttributeTest : public ::testing::Test {
protected:
	TempFolder fFolder;
	std::string fPath = fFolder.MakeFile("node");
};

TEST_F(AttributeTest, ValuesAndTypesSurviveReopening)
{
	// Some rows have the type their name implies; others, such as the int32 under a META: name,
	// depend on the type table.
	const RoundTrip cases[] = {
		{ "string with NUL", "META:name", B_STRING_TYPE, std::string("Alice\0", 6) },
		{ "string without NUL", "META:city", B_STRING_TYPE, "Paris" },
		{ "int32 under a field name", "META:zip", B_INT32_TYPE,
		    std::string("\x01\x00\x00\x00", 4) },
		{ "empty raw value", "empty", B_RAW_TYPE, "" },
		{ "bytes with NULs inside", "blob", FourCC("zzzz"), std::string("a\0b\0\xff", 5) },
		{ "MIME string", "BEOS:TYPE", B_MIME_STRING_TYPE, "text/plain" },
		{ "icon of another type", "BEOS:M:STD_ICON", B_RAW_TYPE, std::string(256, '\x07') },
	};
	{
		// This node is gone before the values are read, so they come from the file and not from
		// anything the object remembered.
		BNode node(fPath.c_str());
		ASSERT_EQ(node.InitCheck(), B_OK);
		for (const RoundTrip& row : cases) {
			EXPECT_EQ(node.WriteAttr(row.name, row.type, 0, row.bytes.data(), row.bytes.size()),
			    ssize_t(row.bytes.size()))
			    << row.what;
		}
	}
	BNode node(fPath.c_str());
	for (const RoundTrip& row : cases) {
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(row.name, &info), B_OK) << row.what;
		EXPECT_EQ(info.type, row.type) << row.what;
		EXPECT_EQ(info.size, off_t(row.bytes.size())) << row.what;
		EXPECT_EQ(ReadWhole(node, row.name), row.bytes) << row.what;
	}
}

TEST_F(AttributeTest, ValuesOfImpliedTypeNeedNoTypeTable)
{
	BNode node(fPath.c_str());
	// A META: name implies a string, BEOS:TYPE a MIME string and BEOS:L:STD_ICON a large icon; a
	// name like raw implies raw data.
	node.WriteAttr("META:name", B_STRING_TYPE, 0, "A", 2);
	node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "a/b", 3);
	node.WriteAttr("BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, 0, std::string(1024, 'x').data(), 1024);
	node.WriteAttr("raw", B_RAW_TYPE, 0, "r", 1);
	EXPECT_FALSE(RawXattr(fPath, AttributeIO::kTypeTableXattr).has_value());

	// A typed value adds the table; making it the implied type again drops it.
	node.WriteAttr("META:zip", B_INT32_TYPE, 0, "1234", 4);
	EXPECT_TRUE(RawXattr(fPath, AttributeIO::kTypeTableXattr).has_value());
	node.WriteAttr("META:zip", B_STRING_TYPE, 0, "12345", 6);
	EXPECT_FALSE(RawXattr(fPath, AttributeIO::kTypeTableXattr).has_value());
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("META:zip", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
}

TEST_F(AttributeTest, RemovingAnAttributeForgetsItsType)
{
	BNode node(fPath.c_str());
	node.WriteAttr("count", B_INT32_TYPE, 0, "\0\0\0\0", 4);
	ASSERT_EQ(node.RemoveAttr("count"), B_OK);
	EXPECT_FALSE(RawXattr(fPath, "user.count").has_value());
	EXPECT_FALSE(RawXattr(fPath, AttributeIO::kTypeTableXattr).has_value());
	// The same name set again by a tool reads with the implied type.
	ASSERT_TRUE(SetRawXattr(fPath, "user.count", "x"));
	attr_info info;
	// Had the int32 entry stayed in the table, this one byte would be reported as an int32.
	ASSERT_EQ(node.GetAttrInfo("count", &info), B_OK);
	EXPECT_EQ(info.type, B_RAW_TYPE);
	EXPECT_EQ(node.RemoveAttr("missing"), B_ENTRY_NOT_FOUND);
}

TEST_F(AttributeTest, StoredBytesAreWhatStandardToolsSee)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "abc", 4), 4);
	EXPECT_EQ(RawXattr(fPath, "user.META:name"), std::string("abc\0", 4));
	// BEOS:TYPE has an xattr name of its own, user.mime_type, instead of the user. prefix before
	// the kit's name. The 20 bytes end without a NUL.
	ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "application/x-person", 20), 20);
	EXPECT_EQ(RawXattr(fPath, "user.mime_type"), "application/x-person");
	if (!HaveCommand("getfattr"))
		GTEST_SKIP() << "getfattr is not installed";
	EXPECT_EQ(RunCommand("getfattr --only-values -n user.META:name '" + fPath + "' 2>/dev/null"),
	    std::string("abc\0", 4));
}

TEST_F(AttributeTest, ValuesSetByTheToolReadBack)
{
	if (!HaveCommand("setfattr"))
		GTEST_SKIP() << "setfattr is not installed";
	struct ToolCase {
		const char* xattr;
		const char* value;
		const char* name;
		type_code type;
	} cases[] = {
		{ "user.META:email", "bob@example.org", "META:email", B_STRING_TYPE },
		{ "user.mime_type", "application/x-person", "BEOS:TYPE", B_MIME_STRING_TYPE },
		{ "user.comment", "hello", "comment", B_RAW_TYPE },
	};
	for (const ToolCase& row : cases) {
		ASSERT_TRUE(RunCommand(
		    std::string("setfattr -n '") + row.xattr + "' -v '" + row.value + "' '" + fPath + "'"))
		    << row.xattr;
	}
	// The tool wrote no type table, so each type has to follow from the name alone.
	BNode node(fPath.c_str());
	for (const ToolCase& row : cases) {
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(row.name, &info), B_OK) << row.xattr;
		EXPECT_EQ(info.type, row.type) << row.xattr;
		EXPECT_EQ(ReadWhole(node, row.name), row.value) << row.xattr;
	}
}

TEST_F(AttributeTest, ListingShowsAttributesOnly)
{
	BNode node(fPath.c_str());
	node.WriteAttr("META:name", B_STRING_TYPE, 0, "a", 2);
	// An int64 here needs the type table, whose xattr must not turn up in the listing.
	node.WriteAttr("typed", B_INT64_TYPE, 0, "12345678", 8);
	node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "a/b", 3);
	// Another namespace is not the kit's business.
	bool trusted = setxattr(fPath.c_str(), "trusted.zem", "1", 1, 0) == 0;

	// A multiset, so that a name listed twice would show.
	std::multiset<std::string> seen;
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK)
		seen.insert(name);
	EXPECT_EQ(seen, (std::multiset<std::string> { "META:name", "typed", "BEOS:TYPE" }))
	    << "trusted namespace set: " << trusted;
	EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);

	// The loop has used up the list, so without rewinding the second count would be zero.
	ASSERT_EQ(node.RewindAttrs(), B_OK);
	int32 again = 0;
	while (node.GetNextAttrName(name) == B_OK)
		again++;
	EXPECT_EQ(again, 3);
}

TEST_F(AttributeTest, WriteAtAnOffsetEndsTheValueThere)
{
	struct OffsetCase {
		const char* what;
		off_t offset;
		const char* data;
		std::string expected;
	} cases[] = {
		{ "inside", 2, "XY", "heXY" },
		{ "at the end", 5, "!", "hello!" },
		{ "past the end", 7, "Z", std::string("hello\0\0Z", 8) },
		{ "at zero replaces", 0, "J", "J" },
	};
	BNode node(fPath.c_str());
	for (const OffsetCase& row : cases) {
		// Each row starts from five known bytes. Offset 2 with "XY" keeps "he" and drops "llo";
		// offset 7 leaves bytes 5 and 6 to be filled with zeros, which makes eight bytes in all.
		node.WriteAttr("text", B_RAW_TYPE, 0, "hello", 5);
		size_t length = std::strlen(row.data);
		EXPECT_EQ(node.WriteAttr("text", B_RAW_TYPE, row.offset, row.data, length), ssize_t(length))
		    << row.what;
		EXPECT_EQ(ReadWhole(node, "text"), row.expected) << row.what;
	}
	// Zeroed, so that the two bytes read at offset 3 end in a NUL for EXPECT_STREQ.
	char part[3] = {};
	node.WriteAttr("text", B_RAW_TYPE, 0, "hello", 5);
	EXPECT_EQ(node.ReadAttr("text", B_RAW_TYPE, 3, part, sizeof(part)), 2);
	EXPECT_STREQ(part, "lo");
	// Reading from beyond the end gives zero bytes and no error.
	EXPECT_EQ(node.ReadAttr("text", B_RAW_TYPE, 9, part, sizeof(part)), 0);
}

TEST_F(AttributeTest, TooBigValuesFailClearlyAndKeepTheOldValue)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("META:note", B_STRING_TYPE, 0, "old", 4), 4);
	// Beyond what the system takes for any attribute.
	std::string huge(65537, 'h');
	// Linux takes at most 65536 bytes for one xattr value; this is one more.
	EXPECT_EQ(node.WriteAttr("META:note", B_STRING_TYPE, 0, huge.data(), huge.size()),
	    B_ATTRIBUTE_TOO_BIG);
	EXPECT_EQ(ReadWhole(node, "META:note"), std::string("old\0", 4));

	// More than one filesystem block: ext4 refuses it with ENOSPC although
	// the disk has room; it is kept beside the file and reads back whole.
	std::string large(8000, 'l');
	// Where the value goes depends on the filesystem under the folder, so the test checks the
	// result and the bytes but not the place.
	ssize_t result = node.WriteAttr("META:note", B_STRING_TYPE, 0, large.data(), large.size());
	EXPECT_EQ(result, ssize_t(large.size())) << BStatusString(status_t(result));
	EXPECT_EQ(ReadWhole(node, "META:note"), large);
}

TEST_F(AttributeTest, ALargeTypedValueBesideTheFileKeepsItsType)
{
	BNode node(fPath.c_str());
	node.WriteAttr("META:zip", B_STRING_TYPE, 0, "75001", 6);
	std::string large(8000, 'l');
	// The same name changes from a small string to a large int32 value. The type written has to
	// win over the one META: implies, wherever the value is kept.
	ASSERT_EQ(node.WriteAttr("META:zip", B_INT32_TYPE, 0, large.data(), large.size()), 8000);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("META:zip", &info), B_OK);
	EXPECT_EQ(info.type, B_INT32_TYPE);
	EXPECT_EQ(info.size, 8000);
	// Back to a small value: an xattr again, of the type written.
	ASSERT_EQ(node.WriteAttr("META:zip", B_STRING_TYPE, 0, "75002", 6), 6);
	ASSERT_EQ(node.GetAttrInfo("META:zip", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
	EXPECT_EQ(RawXattr(fPath, "user.META:zip"), std::string("75002\0", 6));
}

TEST_F(AttributeTest, FailedTypedWriteLeavesNoStaleType)
{
	BNode node(fPath.c_str());
	node.WriteAttr("META:zip", B_STRING_TYPE, 0, "75001", 6);
	{
		// The type table goes first, then the value fails.
		StorageFault fault(kCallSetXattr, 2, EIO);
		// The first setxattr call, for the table, goes through and the second fails. The table
		// already says int32 by then, so it has to be put back or the old string would read as an
		// int32.
		ASSERT_EQ(node.WriteAttr("META:zip", B_INT32_TYPE, 0, "1234", 4), B_IO_ERROR);
	}
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("META:zip", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
	EXPECT_EQ(info.size, 6);
}

TEST_F(AttributeTest, MissingAttributesAndBadCalls)
{
	BNode node(fPath.c_str());
	attr_info info;
	char buffer[8];
	EXPECT_EQ(node.GetAttrInfo("nothing", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.ReadAttr("nothing", B_RAW_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(node.WriteAttr(nullptr, B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(node.WriteAttr("x", B_RAW_TYPE, -1, "x", 1), B_BAD_VALUE);
	// An xattr name may have 255 bytes on Linux. The prefix user. takes five, so 250 is the
	// longest name that fits and 251 is refused.
	EXPECT_EQ(
	    node.WriteAttr(std::string(251, 'n').c_str(), B_RAW_TYPE, 0, "x", 1), B_NAME_TOO_LONG);
	// The type table's own name is not an attribute one may write.
	EXPECT_EQ(node.WriteAttr("zem.types", B_RAW_TYPE, 0, "x", 1), B_NOT_ALLOWED);

	// A node that was given no path answers B_NO_INIT, unlike the one below, whose InitCheck says
	// that its path does not exist.
	BNode unset;
	EXPECT_EQ(unset.WriteAttr("x", B_RAW_TYPE, 0, "x", 1), B_NO_INIT);
	EXPECT_EQ(unset.GetAttrInfo("x", &info), B_NO_INIT);
	BNode gone((fFolder / "no-such-file").c_str());
	EXPECT_EQ(gone.InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(AttributeTest, WritingToADeletedFileIsNoSuccess)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(unlink(fPath.c_str()), 0);
	// The node was made while the file existed. Success here would promise a value that the path
	// no longer leads to.
	EXPECT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "lost", 5), B_ENTRY_NOT_FOUND);
}

TEST_F(AttributeTest, DamagedTypeTableStillReadsTheValues)
{
	BNode node(fPath.c_str());
	node.WriteAttr("count", B_INT32_TYPE, 0, "\1\0\0\0", 4);
	node.WriteAttr("META:name", B_STRING_TYPE, 0, "Al", 3);
	// Replaces the table with four bytes that do not decode. The literal is split because a c
	// right after \x01 would be read as part of the hexadecimal escape.
	ASSERT_TRUE(SetRawXattr(fPath, AttributeIO::kTypeTableXattr,
	    std::string("\x01"
	                "cou",
	        4)));
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("META:name", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
	// The int32 was recorded in the table alone, so count falls back to the raw type its name
	// implies, with its bytes unchanged.
	ASSERT_EQ(node.GetAttrInfo("count", &info), B_OK);
	EXPECT_EQ(info.type, B_RAW_TYPE);
	EXPECT_EQ(ReadWhole(node, "count"), std::string("\1\0\0\0", 4));
	// The next typed write rewrites a sound table.
	ASSERT_EQ(node.WriteAttr("count", B_INT32_TYPE, 0, "\2\0\0\0", 4), 4);
	ASSERT_EQ(node.GetAttrInfo("count", &info), B_OK);
	EXPECT_EQ(info.type, B_INT32_TYPE);
}

TEST(AttributeSupportTest, FilesystemWithoutAttributesSaysSo)
{
	BNode node("/proc/self/status");
	ASSERT_EQ(node.InitCheck(), B_OK);
	// An unsupported xattr is reported to the caller, not kept beside the file as a value too
	// large for the filesystem would be.
	EXPECT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "x", 2), B_NOT_SUPPORTED);
}

TEST_F(AttributeTest, DirectoriesCarryAttributesToo)
{
	// The folder of the fixture serves as the node, so its attributes vanish with it.
	BNode folder(fFolder.Path().c_str());
	ASSERT_EQ(folder.InitCheck(), B_OK);
	EXPECT_EQ(folder.WriteAttr("META:group", B_STRING_TYPE, 0, "x", 2), 2);
	EXPECT_EQ(ReadWhole(folder, "META:group"), std::string("x\0", 2));
}

} // namespace
