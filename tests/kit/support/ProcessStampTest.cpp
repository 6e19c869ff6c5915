// A process stamp says for certain that its process has ended: after it
// exits, after a reboot, after its number was reused; and never while it
// runs, nor for anything it cannot read.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include <support/ProcessStamp.h>

#include "PausedChild.h"
#include "common/ThreadState.h"
#include "common/Wait.h"

namespace {

// Splits on runs of white space, so a doubled space leaves no empty field here; the exact spacing
// of a stamp has to be tested on the string itself.
std::vector<std::string>
Fields(const std::string& stamp)
{
	std::istringstream in(stamp);
	std::vector<std::string> fields;
	for (std::string field; in >> field;)
		fields.push_back(field);
	return fields;
}

// Rebuilds the stamp from its first four fields with one replaced. The stamp must hold at least
// four, since only the replaced index is range-checked by at(). An empty value keeps its
// separators, so blanking field 3 leaves a trailing space.
std::string
WithField(const std::string& stamp, size_t index, const std::string& value)
{
	std::vector<std::string> fields = Fields(stamp);
	fields.at(index) = value;
	return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
}

TEST(ProcessStampTest, ALiveProcessHasNotEnded)
{
	std::string own = ProcessStamp::Current();
	ASSERT_EQ(Fields(own).size(), 4u) << own;
	EXPECT_EQ(own, ProcessStamp::Of(getpid()));
	EXPECT_EQ(Fields(own)[2], std::to_string(getpid()));
	EXPECT_FALSE(ProcessStamp::HasEnded(own));
	EXPECT_FALSE(ProcessStamp::HasEnded(ProcessStamp::Of(getppid())));
	EXPECT_TRUE(ProcessStamp::IsRunning(own));
	EXPECT_TRUE(ProcessStamp::IsRunning(ProcessStamp::Of(getppid())));
}

TEST(ProcessStampTest, AnExitedChildHasEnded)
{
	PausedChild child;
	ASSERT_GT(child.Pid(), 0);
	// The stamp must be taken while the child still runs; afterwards there is no live process to
	// describe.
	std::string stamp = ProcessStamp::Of(child.Pid());
	ASSERT_FALSE(stamp.empty());
	EXPECT_FALSE(ProcessStamp::HasEnded(stamp));
	EXPECT_TRUE(ProcessStamp::IsRunning(stamp));
	// End closes the pipe, which lets the child's read return, and then blocks in waitpid. The
	// child is gone when it returns, so no polling is needed.
	child.End();
	EXPECT_TRUE(ProcessStamp::HasEnded(stamp));
	EXPECT_FALSE(ProcessStamp::IsRunning(stamp));
}

TEST(ProcessStampTest, AZombieHasEnded)
{
	// What a killed program leaves whose parent does not reap it.
	PausedChild child;
	ASSERT_GT(child.Pid(), 0);
	std::string stamp = ProcessStamp::Of(child.Pid());
	child.Release();
	// Release does not wait for the exit, so the state is polled. Until the child is reaped its
	// number cannot pass to another process, which keeps the lookup by number sound.
	ASSERT_TRUE(WaitUntil([&] { return ThreadState::Of(child.Pid(), child.Pid()).state == 'Z'; }))
	    << "the child never became a zombie";
	EXPECT_TRUE(ProcessStamp::HasEnded(stamp));
	EXPECT_FALSE(ProcessStamp::IsRunning(stamp));
}

TEST(ProcessStampTest, OnlyCertainEndsCount)
{
	const std::string own = ProcessStamp::Current();
	ASSERT_EQ(Fields(own).size(), 4u) << own;
	// Rows made with WithField start from a live stamp, so the change alone decides the answer.
	// The last row has the same words as the reused number row, but two spaces before the 1 make
	// it unreadable, and so not a certain end.
	const struct {
		const char* what;
		std::string stamp;
		bool ended;
	} cases[] = {
		{ "another boot", WithField(own, 0, "00000000-0000-0000-0000-000000000000"), true },
		{ "a reused process number", WithField(own, 3, "1"), true },
		{ "another namespace", WithField(own, 1, "pid:[1]"), false },
		{ "empty", "", false },
		{ "one word", "garbage", false },
		{ "a field missing", Fields(own)[0] + " " + Fields(own)[1] + " 12", false },
		{ "a field too many", own + " 7", false },
		{ "process number 0", WithField(own, 2, "0"), false },
		{ "a negative process number", WithField(own, 2, "-5"), false },
		{ "a process number with letters", WithField(own, 2, "12x"), false },
		{ "two spaces", WithField(own, 3, "") + " 1", false },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(ProcessStamp::HasEnded(c.stamp), c.ended) << c.what << ": \"" << c.stamp << "\"";
		// None of them is a process that certainly runs.
		EXPECT_FALSE(ProcessStamp::IsRunning(c.stamp)) << c.what << ": \"" << c.stamp << "\"";
	}
}

} // namespace
