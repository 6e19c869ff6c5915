// A node's file type and icons, as stored and as read back.
#include <gtest/gtest.h>
#include <vector>

#include <storage/Node.h>
#include <storage/NodeInfo.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Rows of side bytes without padding, as icons are stored.
std::vector<uint8>
Pattern(int32 side, uint8 seed)
{
	// Sums are cut to a byte and wrap at 256: with side 32 and seed 32 the last pixel is 32 + 217
	// + 403 = 652, stored as 140. Columns step by 7 and rows by 13, so swapped rows and columns
	// would be noticed.
	std::vector<uint8> pixels(size_t(side) * size_t(side));
	for (int32 y = 0; y < side; y++) {
		for (int32 x = 0; x < side; x++)
			pixels[size_t(y) * size_t(side) + size_t(x)] = uint8(seed + x * 7 + y * 13);
	}
	return pixels;
}

std::string
PixelBytes(const std::vector<uint8>& pixels)
{
	// The size is passed on because pixels may be 0, which would otherwise end the string early.
	return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size());
}

// The members build on each other in the order they are declared: the file needs the folder, the
// node needs the path, and the info works on the node. Reordering them would use a member before
// it is set up.
class NodeInfoTest : public ::testing::Test {
protected:
	TempFolder fFolder;
	std::string fPath = fFolder.MakeFile("person");
	BNode fNode { fPath.c_str() };
	BNodeInfo fInfo { &fNode };
};

TEST_F(NodeInfoTest, TypeIsStoredWhereDesktopToolsLook)
{
	ASSERT_EQ(fInfo.SetType("application/x-person"), B_OK);
	// The type is kept in user.mime_type as bare text without a closing NUL, although the node
	// answers for it under BEOS:TYPE, as the GetAttrInfo call below shows.
	EXPECT_EQ(RawXattr(fPath, "user.mime_type"), "application/x-person");
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(fInfo.GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-person");
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("BEOS:TYPE", &info), B_OK);
	EXPECT_EQ(info.type, B_MIME_STRING_TYPE);

	// Null removes the type. Doing it again succeeds as well, so callers needn't check first
	// whether there is one.
	ASSERT_EQ(fInfo.SetType(nullptr), B_OK);
	EXPECT_EQ(fInfo.GetType(type), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fInfo.SetType(nullptr), B_OK);
}

TEST_F(NodeInfoTest, TypeFromOtherProgramsReads)
{
	// Values are written past BNodeInfo, as another program might leave them. A closing NUL is
	// optional, a lone NUL counts as no type, and 300 characters are refused rather than cut.
	const struct {
		const char* what;
		std::string stored;
		status_t status;
		const char* type;
	} cases[] = {
		{ "with a NUL", std::string("text/plain\0", 11), B_OK, "text/plain" },
		{ "without a NUL", "text/plain", B_OK, "text/plain" },
		{ "only a NUL", std::string("\0", 1), B_ENTRY_NOT_FOUND, nullptr },
		{ "too long", std::string(300, 'a'), B_BAD_DATA, nullptr },
	};
	for (const auto& row : cases) {
		ASSERT_TRUE(SetRawXattr(fPath, "user.mime_type", row.stored)) << row.what;
		char type[B_MIME_TYPE_LENGTH] = "unchanged";
		EXPECT_EQ(fInfo.GetType(type), row.status) << row.what;
		if (row.type != nullptr) {
			EXPECT_STREQ(type, row.type) << row.what;
		}
	}
	// Writing is stricter than reading: an empty type is an error here and does not remove the
	// stored one, which takes a null pointer.
	EXPECT_EQ(fInfo.SetType(""), B_BAD_VALUE);
	EXPECT_EQ(fInfo.SetType(std::string(256, 't').c_str()), B_BAD_VALUE);
}

TEST_F(NodeInfoTest, IconsRoundTripUnderTheirNames)
{
	const struct {
		icon_size which;
		const char* attribute;
		type_code type;
	} cases[] = {
		{ B_LARGE_ICON, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE },
		{ B_MINI_ICON, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE },
	};
	for (const auto& row : cases) {
		// The value of icon_size is the side in pixels, so the large icon has 32 * 32 = 1024 bytes
		// and the mini icon 16 * 16 = 256.
		int32 side = int32(row.which);
		std::vector<uint8> icon = Pattern(side, uint8(side));
		ASSERT_EQ(fInfo.SetIcon(icon.data(), icon.size(), row.which), B_OK) << row.attribute;
		attr_info info;
		ASSERT_EQ(fNode.GetAttrInfo(row.attribute, &info), B_OK) << row.attribute;
		EXPECT_EQ(info.type, row.type) << row.attribute;
		EXPECT_EQ(info.size, side * side) << row.attribute;
		// The raw attribute holds the pixels and nothing else, with no header or size in front.
		EXPECT_EQ(RawXattr(fPath, std::string("user.") + row.attribute), PixelBytes(icon));

		std::vector<uint8> back(icon.size());
		ASSERT_EQ(fInfo.GetIcon(back.data(), back.size(), row.which), B_OK) << row.attribute;
		EXPECT_EQ(PixelBytes(back), PixelBytes(icon)) << row.attribute;
	}
	// Two icons, and no type table: both have their implied type.
	EXPECT_FALSE(RawXattr(fPath, "user.zem.types").has_value());

	// Null pixels with size 0 remove the icon of that size.
	ASSERT_EQ(fInfo.SetIcon(nullptr, 0, B_MINI_ICON), B_OK);
	std::vector<uint8> mini(size_t(16) * 16);
	EXPECT_EQ(fInfo.GetIcon(mini.data(), mini.size(), B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeInfoTest, UnfitPixelsAndDamagedIconsAreRefused)
{
	// These 256 bytes would do for a mini icon but not for a large one. The second call fails for
	// its icon size, as 20 is neither of the two.
	std::vector<uint8> wrongSize = Pattern(16, 0);
	EXPECT_EQ(fInfo.SetIcon(wrongSize.data(), wrongSize.size(), B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(fInfo.SetIcon(wrongSize.data(), wrongSize.size(), icon_size(20)), B_BAD_VALUE);
	// Neither refused call may have stored anything.
	EXPECT_FALSE(RawXattr(fPath, "user.BEOS:L:STD_ICON").has_value());

	// A large icon needs 1024 bytes, so these 1000 count as damaged.
	ASSERT_TRUE(SetRawXattr(fPath, "user.BEOS:L:STD_ICON", std::string(1000, '\1')));
	std::vector<uint8> large = Pattern(32, 9);
	// The buffer holds a known pattern beforehand, which shows that a failed read leaves the
	// caller's pixels as they were.
	std::string before = PixelBytes(large);
	EXPECT_EQ(fInfo.GetIcon(large.data(), large.size(), B_LARGE_ICON), B_BAD_DATA);
	EXPECT_EQ(PixelBytes(large), before);
	// The caller's size is wrong this time. That is reported as a bad value even though the stored
	// icon is damaged as well.
	EXPECT_EQ(fInfo.GetIcon(large.data(), size_t(16) * 16, B_LARGE_ICON), B_BAD_VALUE);
}

// A node that was never opened and no node at all are told apart by status. The first status also
// comes back from SetType.
TEST(NodeInfoSetupTest, NeedsAnOpenNode)
{
	BNode unset;
	BNodeInfo info(&unset);
	EXPECT_EQ(info.InitCheck(), B_NO_INIT);
	EXPECT_EQ(info.SetType("a/b"), B_NO_INIT);
	BNodeInfo none(nullptr);
	EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
}

} // namespace
