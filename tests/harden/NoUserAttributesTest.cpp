// A ramfs lists a file's attributes (none) but refuses every user one, as
// tmpfs did on older kernels. A contact saved there lives in its companion
// file and reads back whole; when even the companion cannot be written the
// reason given is the real one, not a lack of room. Needs root.
#include <gtest/gtest.h>

#include <storage/AttributeSidecar.h>
#include <storage/AttributeTransaction.h>

#include "HardenSupport.h"
#include "kit/storage/ScratchVolume.h"

using namespace harden;
using namespace storage_test;

namespace {

class NoUserAttributesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!fVolume.Mounted())
			GTEST_SKIP() << "no ramfs: " << fVolume.WhyNot();
		fPath = fVolume / "Ada";
		FILE* file = fopen(fPath.c_str(), "w");
		ASSERT_NE(file, nullptr);
		fclose(file);
		ASSERT_FALSE(SetRawXattr(fPath, "user.probe", "1")) << "this ramfs takes user attributes";
	}

	ScratchVolume fVolume { ScratchVolume::Kind::kRamfs };
	std::string fPath;
};

TEST_F(NoUserAttributesTest, AContactIsSavedInItsCompanionFileAndReadsBack)
{
	const PersonFieldTexts texts = Texts('r');
	ASSERT_EQ(SaveContact(fPath, texts, 0x51, 0x52), B_OK);
	EXPECT_EQ(ReadContact(fPath), ExpectedContact(texts, 0x51, 0x52));
	AttributeSidecar sidecar;
	ASSERT_EQ(sidecar.Load(AttributeSidecar::PathFor(fPath)), B_OK);
	EXPECT_TRUE(sidecar.HasRecord(""));

	const PersonFieldTexts changed = Texts('s', 20);
	ASSERT_EQ(SaveContact(fPath, changed, 0x53, 0x54), B_OK);
	EXPECT_EQ(ReadContact(fPath), ExpectedContact(changed, 0x53, 0x54));
}

TEST_F(NoUserAttributesTest, ACompanionThatCannotBeWrittenSaysWhy)
{
	const PersonFieldTexts texts = Texts('r');
	ASSERT_EQ(SaveContact(fPath, texts, 0x51, 0x52), B_OK);
	ASSERT_TRUE(fVolume.MakeReadOnly());
	status_t status = SaveContact(fPath, Texts('t'), 0x55, 0x56);
	EXPECT_EQ(status, B_READ_ONLY_DEVICE) << BStatusString(status);
	EXPECT_EQ(ReadContact(fPath), ExpectedContact(texts, 0x51, 0x52));
}

} // namespace
