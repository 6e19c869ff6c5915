// On ext4 without large attribute values all of a file's attributes share
// one block, too small for a contact typed to the editor's limits. On a
// small loop-mounted image such a contact saves, reads back byte for byte
// and is found by the group query. Needs root and mkfs.ext4; skipped with
// a message elsewhere.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <storage/QueryWalk.h>

#include "HardenSupport.h"
#include "kit/storage/StorageTestSupport.h"

using namespace harden;
using namespace storage_test;

namespace {

// Mounts a fresh 16 MiB ext4 image with 4 KiB blocks and no ea_inode, and
// takes it down again.
class SmallExt4 {
public:
	explicit SmallExt4(const TempFolder& folder)
	    : fImage(folder / "image")
	    , fMount(folder / "mnt")
	{
		if (geteuid() != 0) {
			fWhyNot = "mounting needs root";
			return;
		}
		if (!HaveCommand("mkfs.ext4") || !HaveCommand("mount")) {
			fWhyNot = "mkfs.ext4 or mount is missing";
			return;
		}
		std::string make = "truncate -s 16M '" + fImage
		    + "' && mkfs.ext4 -q -F -b 4096 -O ^ea_inode '" + fImage
		    + "' >/dev/null 2>&1 && mkdir -p '" + fMount + "' && mount -o loop '" + fImage + "' '"
		    + fMount + "' 2>&1";
		if (!RunCommand(make).has_value()) {
			fWhyNot = "the image could not be made or mounted here";
			return;
		}
		fMounted = true;
	}
	~SmallExt4()
	{
		if (fMounted)
			umount2(fMount.c_str(), MNT_DETACH);
	}
	SmallExt4(const SmallExt4&) = delete;
	SmallExt4& operator=(const SmallExt4&) = delete;

	bool Mounted() const { return fMounted; }
	const std::string& WhyNot() const { return fWhyNot; }
	const std::string& Path() const { return fMount; }

private:
	std::string fImage;
	std::string fMount;
	std::string fWhyNot;
	bool fMounted = false;
};

TEST(SmallExt4Test, AFullContactSavesReadsBackAndIsFound)
{
	TempFolder folder;
	SmallExt4 volume(folder);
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
	ASSERT_EQ(RunCommand("umount '" + volume.Path() + "' && mount -o loop '" + folder / "image"
	              + "' '" + volume.Path() + "'")
	              .has_value(),
	    true);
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
