/*
 * Checks that four-character codes put their first character in the highest byte, and that status
 * codes agree with errno.
 */
#include <gtest/gtest.h>

#include <support/SupportDefs.h>

TEST(SupportDefs, FourCCIsBigEndian)
{
	EXPECT_EQ(FourCC("CSTR"), 0x43535452u);
	EXPECT_EQ(FourCC("mNEW"), 0x6D4E4557u);
}

TEST(SupportDefs, StatusStringsCoverErrnoAndOwnCodes)
{
	EXPECT_STREQ(BStatusString(B_DEVICE_FULL), strerror(ENOSPC));
	EXPECT_STREQ(BStatusString(B_BAD_DATA), "Bad data");
	EXPECT_EQ(BStatusFromErrno(EACCES), B_PERMISSION_DENIED);
}
