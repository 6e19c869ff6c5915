#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "IndexSandbox.h"

namespace {

constexpr bigtime_t kWalkTimeout = 10000000;

// A mount that is gone when the test ends, and with the process in any
// case when it could be made in a private mount namespace.
class ScopedMount {
public:
	ScopedMount(
	    const char* source, const std::string& target, const char* type, unsigned long flags)
	    : fTarget(target)
	{
		std::filesystem::create_directories(target);
		fMounted = mount(source, target.c_str(), type, flags, nullptr) == 0;
		fError = errno;
	}
	~ScopedMount()
	{
		if (fMounted)
			umount2(fTarget.c_str(), MNT_DETACH);
	}
	ScopedMount(const ScopedMount&) = delete;
	ScopedMount& operator=(const ScopedMount&) = delete;

	bool Mounted() const { return fMounted; }
	int Error() const { return fError; }

private:
	std::string fTarget;
	bool fMounted = false;
	int fError = 0;
};

void
EnterPrivateMounts()
{
	// Fails quietly in a process that has threads already; the mounts are
	// then removed by the destructors alone.
	if (unshare(CLONE_NEWNS) == 0)
		mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

} // namespace

TEST(IndexMountTest, OtherMountsBelowHomeAreNotIndexed)
{
	EnterPrivateMounts();
	IndexSandbox sandbox;
	TestReaper reaper(60, "the mount test");
	sandbox.MakeFile("own/Ann", "Friends");
	// The source of the bind mount lies on the same filesystem as home, so
	// only the mount, not the device, tells it apart.
	std::string outside = sandbox.Home() + "/../outside";
	std::filesystem::create_directories(outside);
	sandbox.MakeFile("../outside/Bob", "Bound");

	ScopedMount bind(outside.c_str(), sandbox.Path("bound"), nullptr, MS_BIND);
	ScopedMount tmpfs("zem-index-test", sandbox.Path("memory"), "tmpfs", 0);
	if (!bind.Mounted() || !tmpfs.Mounted())
		GTEST_SKIP() << "cannot mount here: "
		             << strerror(bind.Mounted() ? tmpfs.Error() : bind.Error());
	sandbox.MakeFile("memory/Cid");
	bool tmpfsAttributes
	    = lsetxattr(sandbox.Path("memory/Cid").c_str(), "user.META:group", "M", 2, 0) == 0;
	if (!tmpfsAttributes)
		printf("note: this tmpfs keeps no user attributes; only the bind mount is tested\n");

	AttributeIndex index(sandbox.Config());
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, kWalkTimeout));
	std::map<std::string, std::string> expected = { { "own/Ann", Stored("Friends") } };
	EXPECT_EQ(sandbox.Answer(index), expected);

	// Neither later changes nor our own notes bring them in.
	sandbox.SetGroup("bound/Bob", "Still bound");
	index.NoteChanged(sandbox.Path("bound/Bob").c_str());
	if (tmpfsAttributes)
		index.NoteChanged(sandbox.Path("memory/Cid").c_str());
	sandbox.MakeFile("own/Dee", "Marker");
	expected["own/Dee"] = Stored("Marker");
	EXPECT_TRUE(WaitUntil([&] { return sandbox.Answer(index) == expected; }));
	index.Stop();
}
