// Attributes the filesystem refused live in a sidecar beside the file: its
// coding and its damage, reads that merge both places, and renames,
// removals and queries through the kit that carry it along.
#include <algorithm>
#include <gtest/gtest.h>

#include <storage/AttributeSidecar.h>
#include <storage/AttributeStore.h>
#include <storage/Entry.h>
#include <storage/Node.h>
#include <storage/QueryWalk.h>
#include <storage/StorageIO.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Checks the store that keeps attributes beside a file, first its byte format and file names
// alone, then through nodes, entries and the query walk on real files. SampleSidecar gives the
// coding tests two records whose values include NULs, so those lengths are explicit. The file
// tests share a fixture: WriteRefused makes the filesystem turn a value down so that it lands in
// the sidecar, and Read and Names then look at the node as a caller would. Several tests move,
// delete or truncate files outside the kit before they read again.
AttributeSidecar
SampleSidecar()
{
	AttributeSidecar sidecar;
	sidecar.EditRecord("0123456789abcdef")["META:name"]
	    = { B_STRING_TYPE, std::string("Zoë\0", 5) };
	sidecar.EditRecord("0123456789abcdef")["BEOS:L:STD_ICON"]
	    = { B_LARGE_ICON_TYPE, std::string(1024, '\x07') };
	sidecar.EditRecord("")["other"] = { B_RAW_TYPE, std::string("\0\1\2", 3) };
	return sidecar;
}

TEST(AttributeSidecarTest, CodingRoundTrips)
{
	AttributeSidecar sidecar = SampleSidecar();
	std::string bytes = sidecar.Flatten();
	AttributeSidecar back;
	ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(back.Records(), sidecar.Records());
	EXPECT_EQ(bytes.compare(0, 8, "ZEMATTRS"), 0);
}

TEST(AttributeSidecarTest, DamageIsRefusedWhole)
{
	std::string bytes = SampleSidecar().Flatten();
	// Each shorter prefix, the empty one included, must fail and leave the object empty, so that
	// no half-read records reach a caller.
	for (size_t length = 0; length < bytes.size(); length++) {
		AttributeSidecar sidecar;
		EXPECT_NE(sidecar.Unflatten(bytes.data(), length), B_OK) << "cut to " << length;
		EXPECT_TRUE(sidecar.IsEmpty()) << "cut to " << length;
	}
	// Flips one bit in each seventh byte. That passes over byte 8, which is changed on its own
	// below.
	for (size_t at = 0; at < bytes.size(); at += 7) {
		std::string flipped = bytes;
		flipped[at] = char(flipped[at] ^ 0x20);
		AttributeSidecar sidecar;
		status_t status = sidecar.Unflatten(flipped.data(), flipped.size());
		EXPECT_TRUE(status == B_BAD_DATA || status == B_UNSUPPORTED_VERSION) << "byte " << at;
		EXPECT_TRUE(sidecar.IsEmpty()) << "byte " << at;
	}
	std::string newer = bytes;
	// The byte after the eight-byte tag holds the version. Nothing else is adjusted, so the
	// version has to be judged before any check that covers the remaining bytes.
	newer[8] = 2;
	AttributeSidecar sidecar;
	EXPECT_EQ(sidecar.Unflatten(newer.data(), newer.size()), B_UNSUPPORTED_VERSION);
}

TEST(AttributeSidecarTest, NamesBesideTheFile)
{
	const struct {
		std::string file;
		std::string sidecar;
	} cases[] = {
		{ "/a/Person", "/a/.Person.zem-attrs" },
		{ "/Person", "/.Person.zem-attrs" },
		{ "/a/.hidden", "/a/..hidden.zem-attrs" },
	};
	for (const auto& row : cases)
		EXPECT_EQ(AttributeSidecar::PathFor(row.file), row.sidecar) << row.file;
	// With a dot in front and the ten characters of .zem-attrs behind, 250 would become 261, over
	// the limit of 255. PathFor has to shorten the name and still keep apart two files that differ
	// in the last letter.
	std::string longName(250, 'n');
	std::string other = longName;
	other.back() = 'm';
	std::string path = AttributeSidecar::PathFor("/a/" + longName);
	std::string name = path.substr(3);
	EXPECT_LE(name.size(), 255u);
	EXPECT_TRUE(AttributeSidecar::IsSidecarName(name));
	EXPECT_NE(path, AttributeSidecar::PathFor("/a/" + other));
	// This one lacks the leading dot; the next is the bare suffix with no file name in front.
	EXPECT_FALSE(AttributeSidecar::IsSidecarName("Person.zem-attrs"));
	EXPECT_FALSE(AttributeSidecar::IsSidecarName(".zem-attrs"));
}

class SidecarFileTest : public ::testing::Test {
protected:
	// Writes the value with the filesystem refusing it for lack of room.
	static ssize_t WriteRefused(
	    BNode& node, const char* name, const std::string& value, type_code type = B_STRING_TYPE)
	{
		// Lasts until the return, so that later calls reach the filesystem again.
		StorageFault fault(kCallSetXattr, 1, E2BIG);
		return node.WriteAttr(name, type, 0, value.data(), value.size());
	}

	// Takes the size and the type from GetAttrInfo. Failures become marker strings, so one
	// EXPECT_EQ tells a missing, an unreadable and a wrong value apart.
	static std::string Read(const BNode& node, const char* name)
	{
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK)
			return "<missing>";
		std::string value(size_t(info.size), '\0');
		ssize_t read = node.ReadAttr(name, info.type, 0, value.data(), value.size());
		return read < 0 ? "<unreadable>" : value.substr(0, size_t(read));
	}

	static std::vector<std::string> Names(BNode& node)
	{
		std::vector<std::string> names;
		char name[B_ATTR_NAME_LENGTH];
		// The node remembers its place in the list, so it is rewound first. Sorting makes the
		// result independent of the order in which the two places are listed.
		node.RewindAttrs();
		while (node.GetNextAttrName(name) == B_OK)
			names.push_back(name);
		std::sort(names.begin(), names.end());
		return names;
	}

	TempFolder fFolder;
	// Declared after fFolder, because the initializer makes the file in that folder.
	std::string fPath = fFolder.MakeFile("Person");
};

TEST_F(SidecarFileTest, ReadsListingsAndRemovalsMergeBothPlaces)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "Ann", 4), 4);
	ASSERT_EQ(WriteRefused(node, "META:note", "beside"), 6);
	ASSERT_EQ(WriteRefused(node, "custom", "1234", B_INT32_TYPE), 4);
	EXPECT_FALSE(RawXattr(fPath, "user.META:note").has_value());
	EXPECT_EQ(Read(node, "META:note"), "beside");
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("custom", &info), B_OK);
	EXPECT_EQ(info.type, B_INT32_TYPE);
	// The link to the sidecar is bookkeeping, never an attribute.
	EXPECT_EQ(Names(node), (std::vector<std::string> { "META:name", "META:note", "custom" }));
	EXPECT_EQ(node.WriteAttr("zem.sidecar", B_RAW_TYPE, 0, "x", 1), B_NOT_ALLOWED);

	// A partial write keeps the bytes before it, wherever they are.
	ASSERT_EQ(node.WriteAttr("META:note", B_STRING_TYPE, 2, "XX", 2), 2);
	// Offset 2 keeps "be", and the value ends after the two new bytes, so "side" is gone.
	EXPECT_EQ(Read(node, "META:note"), "beXX");
	// Now that it fits it is an xattr again, and only that.
	EXPECT_EQ(RawXattr(fPath, "user.META:note"), std::string("beXX"));
	EXPECT_EQ(Names(node), (std::vector<std::string> { "META:name", "META:note", "custom" }));

	// META:note has moved back to an xattr, so custom is the last record in the sidecar.
	EXPECT_EQ(node.RemoveAttr("custom"), B_OK);
	EXPECT_EQ(node.RemoveAttr("custom"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Read(node, "custom"), "<missing>");
	// Nothing left beside the file: the sidecar goes.
	EXPECT_FALSE(std::filesystem::exists(AttributeSidecar::PathFor(fPath)));
}

TEST_F(SidecarFileTest, RenamesAndRemovalsThroughTheKitCarryTheSidecar)
{
	{
		BNode node(fPath.c_str());
		ASSERT_EQ(WriteRefused(node, "META:note", "travels"), 7);
	}
	std::filesystem::create_directory(fFolder / "sub");
	BEntry entry(fPath.c_str());
	// The new name is relative to the entry's folder. The move into sub has to take the sidecar
	// along, renamed to match the file.
	ASSERT_EQ(entry.Rename("sub/Moved"), B_OK);
	std::string moved = fFolder / "sub/Moved";
	EXPECT_EQ(Read(BNode(moved.c_str()), "META:note"), "travels");
	EXPECT_FALSE(std::filesystem::exists(AttributeSidecar::PathFor(fPath)));
	EXPECT_TRUE(std::filesystem::exists(AttributeSidecar::PathFor(moved)));
	std::string value;
	type_code type = 0;
	EXPECT_EQ(AttributeStore::ReadValue(moved, "META:note", &value, &type), B_OK);
	EXPECT_EQ(value, "travels");
	EXPECT_EQ(type, B_STRING_TYPE);

	ASSERT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(std::filesystem::exists(AttributeSidecar::PathFor(moved)));
}

TEST_F(SidecarFileTest, ARecordIsFoundAfterAMoveBehindTheKitsBack)
{
	{
		BNode node(fPath.c_str());
		ASSERT_EQ(WriteRefused(node, "META:note", "found"), 5);
	}
	std::string renamed = fFolder / "Renamed";
	// rename and link from the C library bypass the kit, so the sidecar keeps the name made for
	// Person. Both new names still have to lead to it.
	ASSERT_EQ(rename(fPath.c_str(), renamed.c_str()), 0);
	ASSERT_EQ(link(renamed.c_str(), (fFolder / "Linked").c_str()), 0);
	EXPECT_EQ(Read(BNode(renamed.c_str()), "META:note"), "found");
	EXPECT_EQ(Read(BNode((fFolder / "Linked").c_str()), "META:note"), "found");
}

TEST_F(SidecarFileTest, ALeftOverSidecarLendsNothingToANewFile)
{
	{
		BNode node(fPath.c_str());
		ASSERT_EQ(WriteRefused(node, "META:note", "old"), 3);
	}
	// Deleted behind the kit's back, then a new file of that name.
	ASSERT_EQ(unlink(fPath.c_str()), 0);
	// The new file shares the name but is another file, so the name alone must not be enough to
	// claim the record.
	fFolder.MakeFile("Person");
	BNode node(fPath.c_str());
	EXPECT_EQ(Read(node, "META:note"), "<missing>");
	EXPECT_EQ(Names(node), std::vector<std::string> {});
	ASSERT_EQ(WriteRefused(node, "META:note", "new"), 3);
	EXPECT_EQ(Read(node, "META:note"), "new");
}

TEST_F(SidecarFileTest, ADamagedSidecarSaysSoAndIsKeptAside)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(WriteRefused(node, "META:note", "lost?"), 5);
	std::string sidecar = AttributeSidecar::PathFor(fPath);
	// Twenty bytes leave the tag and the version byte in place and cut into what follows.
	ASSERT_EQ(truncate(sidecar.c_str(), 20), 0);
	char buffer[8];
	// Damage is reported as such, not as a missing attribute. The write after it still succeeds:
	// it starts a new sidecar while the damaged one stays under another name.
	EXPECT_EQ(node.ReadAttr("META:note", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_BAD_DATA);
	ASSERT_EQ(WriteRefused(node, "META:other", "fresh"), 5);
	EXPECT_EQ(Read(node, "META:other"), "fresh");
	int32 aside = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
		aside += entry.path().filename().string().find("-damaged-") != std::string::npos;
	EXPECT_EQ(aside, 1);
}

// The longest sidecar name leaves no room for a suffix: the damaged bytes
// are still kept under a name within the limit.
TEST_F(SidecarFileTest, ADamagedSidecarOfTheLongestNameIsKeptAside)
{
	// 244 letters, the dot and the ten-character suffix make exactly 255.
	std::string path = fFolder.MakeFile(std::string(244, 'n'));
	std::string sidecar = AttributeSidecar::PathFor(path);
	ASSERT_EQ(std::filesystem::path(sidecar).filename().string().size(), 255u);
	BNode node(path.c_str());
	ASSERT_EQ(WriteRefused(node, "META:note", "lost?"), 5);
	ASSERT_EQ(truncate(sidecar.c_str(), 20), 0);
	ASSERT_EQ(WriteRefused(node, "META:other", "fresh"), 5);
	EXPECT_EQ(Read(node, "META:other"), "fresh");
	int32 aside = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path())) {
		std::string name = entry.path().filename().string();
		if (name.find("-damaged-") != std::string::npos) {
			aside++;
			// The length after the cut shows that these are the damaged bytes and not a new
			// sidecar.
			EXPECT_EQ(std::filesystem::file_size(entry.path()), 20u);
		}
	}
	EXPECT_EQ(aside, 1);
}

TEST_F(SidecarFileTest, TheQueryWalkSeesAttributesBesideTheFile)
{
	std::string plain = fFolder.MakeFile("Plain");
	{
		BNode node(fPath.c_str());
		ASSERT_EQ(WriteRefused(node, "META:group", "Friends"), 7);
		BNode other(plain.c_str());
		ASSERT_EQ(other.WriteAttr("META:group", B_STRING_TYPE, 0, "Work", 5), 5);
	}
	std::vector<std::string> found;
	ASSERT_EQ(QueryWalk().FindFiles(fFolder.Path(), "META:group", &found), B_OK);
	// Vectors compare in order, so the walk has to list Person before Plain, wherever each value
	// is kept.
	EXPECT_EQ(found, (std::vector<std::string> { fPath, plain }));
	EXPECT_TRUE(AttributeStore::Has(fPath, "META:group"));
	EXPECT_FALSE(AttributeStore::Has(fPath, "META:name"));
}

// What cannot be kept anywhere is refused, and the old value stays.
TEST_F(SidecarFileTest, AFolderThatTakesNoSidecarRefusesTheWrite)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to hand the file to another user";
	{
		BNode node(fPath.c_str());
		ASSERT_EQ(node.WriteAttr("META:note", B_STRING_TYPE, 0, "old", 4), 4);
	}
	// nobody may write the file but not its folder.
	ASSERT_EQ(chown(fPath.c_str(), 65534, 65534), 0);
	int code = RunAsNobody([&] {
		// Made inside the call, so that the node is opened with the rights of nobody.
		BNode node(fPath.c_str());
		return WriteRefused(node, "META:note", "new") == B_ATTRIBUTE_TOO_BIG ? 0 : 1;
	});
	EXPECT_EQ(code, 0);
	// Read with the test's own rights again: the refused write must leave the old xattr whole and
	// no sidecar behind.
	EXPECT_EQ(Read(BNode(fPath.c_str()), "META:note"), std::string("old\0", 4));
	EXPECT_FALSE(std::filesystem::exists(AttributeSidecar::PathFor(fPath)));
}

} // namespace
