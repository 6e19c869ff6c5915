// The descriptor owner closes exactly once, also after moves.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <support/FileDescriptor.h>

namespace {

bool
IsOpen(int fd)
{
	return fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptorTest, ClosesOnceAndFollowsMoves)
{
	int raw = open("/dev/null", O_RDONLY);
	ASSERT_GE(raw, 0);
	{
		FileDescriptor first(raw);
		FileDescriptor second(std::move(first));
		// The moved-from descriptor is what this test reads.
		// NOLINTNEXTLINE(bugprone-use-after-move)
		EXPECT_FALSE(first.IsValid());
		EXPECT_EQ(second.Get(), raw);
		FileDescriptor third;
		third = std::move(second);
		EXPECT_EQ(third.Get(), raw);
		EXPECT_TRUE(IsOpen(raw));
	}
	EXPECT_FALSE(IsOpen(raw));
}

TEST(FileDescriptorTest, ResetClosesTheOldDescriptor)
{
	int a = open("/dev/null", O_RDONLY);
	int b = open("/dev/null", O_RDONLY);
	FileDescriptor owner(a);
	owner.Reset(b);
	EXPECT_FALSE(IsOpen(a));
	EXPECT_TRUE(IsOpen(b));
	owner.Reset();
	EXPECT_FALSE(IsOpen(b));
	EXPECT_FALSE(owner.IsValid());
}

} // namespace
