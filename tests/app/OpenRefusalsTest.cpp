// Files that cannot get a window are noted with the reason, never dropped:
// one that cannot be read, and any past the descriptors kept spare; the
// alert names the first few and counts the rest.
#include "app/OpenRefusals.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

#include <storage/EntryRef.h>
#include <support/FileDescriptor.h>

#include "app/DescriptorBudget.h"
#include "common/ScratchFolder.h"

namespace {

// Checks that OpenRefusals admits a file only when it can be read and descriptors remain beyond
// the spare, and that it words its alert from what it refused. The first two tests send real refs
// through Admit, one with a file removed and one under a lowered descriptor limit; the last fills
// the list through Add and looks only at the text.
class OpenRefusalsTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

	entry_ref Ref(const std::string& name)
	{
		std::string path = fFolder.MakeFile(name);
		entry_ref ref;
		EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
		return ref;
	}

	ScratchFolder fFolder { "refusals" };
};

TEST_F(OpenRefusalsTest, AReadableFileIsAdmittedAndAVanishedOneRefusedWithItsReason)
{
	OpenRefusals refusals;
	EXPECT_TRUE(refusals.Admit(Ref("present")));
	// The ref is made while the file exists and the file removed afterwards, so Admit gets a
	// well-formed ref with nothing behind it.
	entry_ref gone = Ref("gone");
	std::filesystem::remove(fFolder / "gone");
	EXPECT_FALSE(refusals.Admit(gone));
	ASSERT_EQ(refusals.Count(), 1u);
	std::string text = refusals.AlertText();
	EXPECT_NE(text.find("'" + (fFolder / "gone") + "': " + BStatusString(B_ENTRY_NOT_FOUND)),
	    std::string::npos)
	    << text;
	EXPECT_EQ(text.find("present"), std::string::npos) << text;
}

TEST_F(OpenRefusalsTest, PastTheSpareDescriptorsFilesAreRefused)
{
	entry_ref ref = Ref("person");
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
	rlim_t inUse = old.rlim_cur - rlim_t(DescriptorBudget::Free());
	// Leaves room for the spare and one more. With 10 descriptors in use the limit is 11 + kSpare:
	// the first Admit finds one to give, then opening /dev/null takes it and the second finds just
	// the spare.
	rlimit low = { inUse + DescriptorBudget::kSpare + 1, old.rlim_max };
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	OpenRefusals refusals;
	bool first = refusals.Admit(ref);
	FileDescriptor kept(open("/dev/null", O_RDONLY | O_CLOEXEC));
	bool second = refusals.Admit(ref);
	// The limit holds for the whole process, so it is put back before the results are checked.
	setrlimit(RLIMIT_NOFILE, &old);
	EXPECT_TRUE(first);
	EXPECT_FALSE(second);
	EXPECT_NE(refusals.AlertText().find("too many files are open"), std::string::npos)
	    << refusals.AlertText();
}

TEST(OpenRefusalsText, NamesTheFirstFewAndCountsTheRest)
{
	struct Case {
		size_t refused;
		const char* opening;
		size_t named;
		const char* rest;
	};
	// One refusal is worded without a number. Of 8 refused, 5 are named and 8 - 5 = 3 are counted
	// in the last line.
	const Case cases[] = {
		{ 1, "Could not open a Person file:", 1, nullptr },
		{ 3, "Could not open 3 Person files:", 3, nullptr },
		{ OpenRefusals::kNamedInAlert, "Could not open 5 Person files:", 5, nullptr },
		{ 8, "Could not open 8 Person files:", 5, "... and 3 more." },
	};
	for (const Case& c : cases) {
		OpenRefusals refusals;
		for (size_t index = 0; index < c.refused; index++)
			refusals.Add("/p/f" + std::to_string(index), "why");
		std::string text = refusals.AlertText();
		SCOPED_TRACE(text);
		// rfind from position 0 can match only at the start, so this tests that the text begins
		// with the opening.
		EXPECT_EQ(text.rfind(c.opening, 0), 0u);
		for (size_t index = 0; index < c.refused; index++) {
			bool named
			    = text.find("'/p/f" + std::to_string(index) + "': why.") != std::string::npos;
			EXPECT_EQ(named, index < c.named) << index;
		}
		EXPECT_EQ(c.rest != nullptr && text.find(c.rest) != std::string::npos, c.rest != nullptr);
	}
}

} // namespace
