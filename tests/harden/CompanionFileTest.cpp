// The companion file (.NAME.zem-attrs) keeps the values a file's attribute
// block had no room for, for every file that has used that name. On a
// loop-mounted ext4 with 1 KiB blocks a contact's icons and long fields go
// there: renaming a contact with mv and saving a new file of the old name
// must leave both contacts whole, and a contact of any legal file name must
// save. Needs root and mkfs.ext4; skipped with a message elsewhere.
#include <cstdio>
#include <gtest/gtest.h>

#include <storage/AttributeSidecar.h>

#include "HardenSupport.h"
#include "kit/storage/ScratchVolume.h"

using namespace harden;
using namespace storage_test;

namespace {

// An empty file with only a name, as another program might leave it.
std::string
MakeNamedFile(const std::string& path, const std::string& name)
{
	FILE* file = fopen(path.c_str(), "w");
	if (file != nullptr)
		fclose(file);
	SetRawXattr(path, "user.META:name", name + '\0');
	return path;
}

bool
Exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

struct RenameCase {
	const char* what;
	size_t fieldLength;
};

void
PrintTo(const RenameCase& c, std::ostream* out)
{
	*out << c.what;
}

class RenamedContactTest : public ::testing::TestWithParam<RenameCase> { };

// Open Ada, type, save; mv Ada "Ada L"; a new empty Ada, open, type, save.
TEST_P(RenamedContactTest, SavingANewFileOfTheOldNameKeepsTheRenamedContactWhole)
{
	ScratchVolume volume(ScratchVolume::Kind::kExt4, 1024);
	if (!volume.Mounted())
		GTEST_SKIP() << "no loop-mounted ext4: " << volume.WhyNot();
	const std::string ada = MakeNamedFile(volume / "Ada", "Ada");
	const PersonFieldTexts first = Texts('a', GetParam().fieldLength);
	ASSERT_EQ(SaveContact(ada, first, 0x11, 0x12), B_OK);
	ASSERT_TRUE(Exists(AttributeSidecar::PathFor(ada))) << "the icons did not go beside the file";

	const std::string renamed = volume / "Ada L";
	ASSERT_EQ(rename(ada.c_str(), renamed.c_str()), 0);
	const ContactState kept = ExpectedContact(first, 0x11, 0x12);
	ASSERT_EQ(ReadContact(renamed), kept);

	MakeNamedFile(ada, "Ada");
	const PersonFieldTexts second = Texts('b', GetParam().fieldLength);
	ASSERT_EQ(SaveContact(ada, second, 0x21, 0x22), B_OK);
	EXPECT_EQ(ReadContact(renamed), kept);
	EXPECT_EQ(ReadContact(ada), ExpectedContact(second, 0x21, 0x22));

	// Saved again, each in turn, and read from the disk afresh.
	const PersonFieldTexts third = Texts('c', GetParam().fieldLength);
	ASSERT_EQ(SaveContact(renamed, third, 0x31, 0x32), B_OK);
	ASSERT_EQ(SaveContact(ada, second, 0x23, 0x24), B_OK);
	ASSERT_TRUE(volume.MountAgain());
	EXPECT_EQ(ReadContact(renamed), ExpectedContact(third, 0x31, 0x32));
	EXPECT_EQ(ReadContact(ada), ExpectedContact(second, 0x23, 0x24));
}

INSTANTIATE_TEST_SUITE_P(Contacts, RenamedContactTest,
    ::testing::Values(
        RenameCase { "short fields", 12 }, RenameCase { "fourteen 150-byte fields", 150 }),
    [](const auto& info) { return info.index == 0 ? "ShortFields" : "LongFields"; });

// A record that no file of the folder carries (its save was cut short) goes
// with the next save; those of the file, of a renamed one and of a copy
// made with cp -a (which shares the original's record) stay.
TEST(CompanionRecordTest, ASaveDropsOnlyRecordsThatNoFileCarries)
{
	ScratchVolume volume(ScratchVolume::Kind::kExt4, 1024);
	if (!volume.Mounted())
		GTEST_SKIP() << "no loop-mounted ext4: " << volume.WhyNot();
	const std::string ada = MakeNamedFile(volume / "Ada", "Ada");
	const PersonFieldTexts first = Texts('a', 150);
	ASSERT_EQ(SaveContact(ada, first, 0x11, 0x12), B_OK);
	const std::string renamed = volume / "Ada L";
	ASSERT_EQ(rename(ada.c_str(), renamed.c_str()), 0);
	MakeNamedFile(ada, "Ada");
	const PersonFieldTexts copied = Texts('b', 150);
	ASSERT_EQ(SaveContact(ada, copied, 0x21, 0x22), B_OK);
	const std::string copy = volume / "Ada copy";
	ASSERT_TRUE(RunCommand("cp -a '" + ada + "' '" + copy + "'").has_value());

	const std::string sidecarPath = AttributeSidecar::PathFor(ada);
	AttributeSidecar sidecar;
	ASSERT_EQ(sidecar.Load(sidecarPath), B_OK);
	ASSERT_EQ(sidecar.Records().size(), 2u);
	sidecar.EditRecord("00000000deadbeef")["META:note"] = { B_STRING_TYPE, "orphan" };
	ASSERT_EQ(sidecar.Store(sidecarPath, 0644), B_OK);

	const PersonFieldTexts second = Texts('c', 150);
	ASSERT_EQ(SaveContact(ada, second, 0x23, 0x24), B_OK);
	ASSERT_EQ(sidecar.Load(sidecarPath), B_OK);
	EXPECT_EQ(sidecar.Records().size(), 3u);
	EXPECT_FALSE(sidecar.HasRecord("00000000deadbeef"));
	EXPECT_EQ(ReadContact(renamed), ExpectedContact(first, 0x11, 0x12));
	EXPECT_EQ(ReadContact(ada), ExpectedContact(second, 0x23, 0x24));
	EXPECT_EQ(ReadContact(copy), ExpectedContact(copied, 0x21, 0x22));
}

// The longest names leave no room for a temporary name made from them.
TEST(LongNameTest, AContactOfEveryLegalFileNameLengthSaves)
{
	ScratchVolume volume(ScratchVolume::Kind::kExt4, 1024);
	if (!volume.Mounted())
		GTEST_SKIP() << "no loop-mounted ext4: " << volume.WhyNot();
	for (size_t length : { 1, 200, 236, 240, 244, 252, 255 }) {
		std::string path = MakeNamedFile(volume / std::string(length, 'n'), "N");
		const PersonFieldTexts texts = Texts('l', 150);
		EXPECT_EQ(SaveContact(path, texts, 0x41, 0x42), B_OK) << length << " bytes";
		EXPECT_EQ(SaveContact(path, texts, 0x43, 0x44), B_OK) << length << " bytes";
		EXPECT_EQ(ReadContact(path), ExpectedContact(texts, 0x43, 0x44)) << length << " bytes";
	}
}

} // namespace
