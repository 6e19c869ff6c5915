// On ext4 without large attribute values all of a file's attributes share
// one block, too small for a contact typed to the editor's limits. On a
// small loop-mounted image such a contact saves, reads back byte for byte
// and is found by the group query. Needs root and mkfs.ext4; skipped with
// a message elsewhere.
#include <gtest/gtest.h>

#include <storage/QueryWalk.h>

#include "HardenSupport.h"
#include "kit/storage/ScratchVolume.h"

using namespace harden;
using namespace storage_test;

namespace {

TEST(SmallExt4Test, AFullContactSavesReadsBackAndIsFound)
{
	ScratchVolume volume(ScratchVolume::Kind::kExt4, 4096);
	if (!volume.Mounted())
		GTEST_SKIP() << "no loop-mounted ext4: " << volume.WhyNot();
	std::string path = volume.Path() + "/Full Person";
	{
		BFile created(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(PersonFile(&created).SetFileType(), B_OK);
	}
	// Without a sidecar the block cannot hold it all.
	{
		std::string field(kFieldLimit + 1, 'x');
		bool fitsAll = true;
		for (int32 i = 0; i < kPersonFieldCount && fitsAll; i++)
			fitsAll = SetRawXattr(path, "user.probe" + std::to_string(i), field);
		fitsAll = fitsAll && SetRawXattr(path, "user.probe-icon", std::string(1024, 'i'));
		EXPECT_FALSE(fitsAll) << "this image keeps everything as attributes";
		for (int32 i = 0; i < kPersonFieldCount; i++)
			lremovexattr(path.c_str(), ("user.probe" + std::to_string(i)).c_str());
		lremovexattr(path.c_str(), "user.probe-icon");
	}

	PersonFieldTexts texts = Texts('f');
	texts[kFieldGroup] = std::string("Friends,") + std::string(kFieldLimit - 8, 'g');
	ASSERT_EQ(SaveContact(path, texts, 0x50, 0x60), B_OK);
	ContactState expected = ExpectedContact(texts, 0x50, 0x60);
	EXPECT_EQ(ReadContact(path), expected);
	int32 beside = 0;
	for (int32 i = 0; i < kPersonFieldCount; i++)
		beside += RawXattr(path, std::string("user.") + kPersonAttributes[i]) ? 0 : 1;
	beside += RawXattr(path, "user.BEOS:L:STD_ICON") ? 0 : 1;
	beside += RawXattr(path, "user.BEOS:M:STD_ICON") ? 0 : 1;
	EXPECT_GT(beside, 0);
	std::printf("small ext4: %d of 16 values kept beside the file\n", beside);

	// A second save over it, after the volume was remounted (nothing cached).
	ASSERT_TRUE(volume.MountAgain());
	EXPECT_EQ(ReadContact(path), expected);
	PersonFieldTexts changed = Texts('g');
	ASSERT_EQ(SaveContact(path, changed, 0x51, 0x61), B_OK);
	EXPECT_EQ(ReadContact(path), ExpectedContact(changed, 0x51, 0x61));

	std::vector<std::string> found;
	ASSERT_EQ(QueryWalk().FindFiles(volume.Path(), "META:group", &found), B_OK);
	EXPECT_EQ(found, std::vector<std::string> { path });
	found.clear();
	ASSERT_EQ(QueryWalk().FindFiles(volume.Path(), "BEOS:L:STD_ICON", &found), B_OK);
	EXPECT_EQ(found, std::vector<std::string> { path });
}

} // namespace
