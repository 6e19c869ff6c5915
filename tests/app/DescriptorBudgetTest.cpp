// The descriptors left under the process's limit, counted as files are
// opened, with a spare kept back; and the soft limit raised to the hard one.
#include "app/DescriptorBudget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

#include <support/FileDescriptor.h>

namespace {

// Sets the limit for the test and puts the old one back.
class LimitForTest {
public:
	LimitForTest(rlim_t soft, rlim_t hard)
	{
		getrlimit(RLIMIT_NOFILE, &fOld);
		rlimit limit = { soft, hard };
		fSet = setrlimit(RLIMIT_NOFILE, &limit) == 0;
	}
	~LimitForTest() { setrlimit(RLIMIT_NOFILE, &fOld); }
	bool IsSet() const { return fSet; }

private:
	rlimit fOld;
	bool fSet = false;
};

rlim_t
OpenNow()
{
	rlimit limit;
	getrlimit(RLIMIT_NOFILE, &limit);
	return limit.rlim_cur - rlim_t(DescriptorBudget::Free());
}

TEST(DescriptorBudgetTest, CountsWhatIsLeftAndKeepsTheSpare)
{
	rlim_t inUse = OpenNow();
	rlim_t room = DescriptorBudget::kSpare + 10;
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
	LimitForTest limit(inUse + room, old.rlim_max);
	ASSERT_TRUE(limit.IsSet());
	EXPECT_EQ(DescriptorBudget::Free(), int32(room));

	std::vector<FileDescriptor> files;
	while (DescriptorBudget::CanKeepAnother()) {
		files.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
		ASSERT_TRUE(files.back().IsValid()) << "ran out before the spare was reached";
		ASSERT_LE(files.size(), size_t(room));
	}
	// Every one opened was counted, and the spare is still there to use.
	EXPECT_EQ(files.size(), size_t(room - DescriptorBudget::kSpare));
	EXPECT_EQ(DescriptorBudget::Free(), DescriptorBudget::kSpare);
	FileDescriptor spare(open("/dev/null", O_RDONLY | O_CLOEXEC));
	EXPECT_TRUE(spare.IsValid());
}

TEST(DescriptorBudgetTest, RaisesTheSoftLimitToTheHardOne)
{
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
	rlim_t hard = std::min<rlim_t>(old.rlim_max, 4096);
	LimitForTest limit(OpenNow() + 8, hard);
	ASSERT_TRUE(limit.IsSet());
	DescriptorBudget::RaiseLimit();
	rlimit now;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
	EXPECT_EQ(now.rlim_cur, hard);
	EXPECT_EQ(now.rlim_max, hard);
}

} // namespace
