// Files made while the index's first walk runs, or just after a folder is
// made, must be in the index by the time it says it is ready.
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "IndexSandbox.h"

namespace {

constexpr bigtime_t kWalkTimeout = 10000000;
constexpr int kRounds = 20;

const std::vector<std::string> kPeople = { "people/Jane", "people/John", "people/Ann" };

void
MakePeople(const IndexSandbox& sandbox)
{
	for (const std::string& person : kPeople)
		sandbox.MakeFile(person, person.substr(7));
}

// What the index answers the moment it is first ready, next to the disk.
testing::AssertionResult
MatchesOnceReady(const IndexSandbox& sandbox, const AttributeIndex& index)
{
	if (!index.WaitForState(IndexState::kComplete, kWalkTimeout))
		return testing::AssertionFailure() << "the first walk never ended";
	std::map<std::string, std::string> answer = sandbox.Answer(index);
	std::map<std::string, std::string> disk = sandbox.OnDisk();
	if (answer == disk)
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	    << "index " << testing::PrintToString(answer) << "\ndisk " << testing::PrintToString(disk);
}

// Started on a home where the files appear right away. A change made while
// the index still said it was busy must be in its first ready answer; one
// made after may take as long as the notice does.
void
RaceTheFirstWalk(bool folderBeforeStart)
{
	for (int round = 0; round < kRounds; round++) {
		SCOPED_TRACE(testing::Message() << "round " << round);
		IndexSandbox sandbox;
		if (folderBeforeStart)
			sandbox.MakeFolder("people");
		AttributeIndexConfig config = sandbox.Config();
		auto index = std::make_unique<AttributeIndex>(config);
		ASSERT_EQ(index->Start(), B_OK);
		MakePeople(sandbox);
		sandbox.MakeFile("people/deep/er/Dee", "Deep");
		std::vector<AttributeIndexEntry> entries;
		if (index->Query("META:group", &entries) == B_BUSY) {
			EXPECT_TRUE(MatchesOnceReady(sandbox, *index));
		}
		EXPECT_TRUE(sandbox.Agrees(*index));
		index->Stop();
	}
}

// A walk on one thread that makes files when it enters the folder gate,
// after the folders named in the table were read; the first ready answer
// must hold them.
struct LateChange {
	const char* what;
	std::vector<std::string> before;
	std::string gate;
};

void
PrintTo(const LateChange& change, std::ostream* out)
{
	*out << change.what;
}

class IndexRaceTest : public testing::TestWithParam<LateChange> {
protected:
	TestReaper fReaper { 120, "an index race test" };
};

} // namespace

TEST(IndexRace, FilesMadeAsTheFirstWalkStartsAreInItsResult)
{
	TestReaper reaper(120, "an index race test");
	RaceTheFirstWalk(false);
}

TEST(IndexRace, FilesMadeInAnOldFolderAsTheFirstWalkStartsAreInItsResult)
{
	TestReaper reaper(120, "an index race test");
	RaceTheFirstWalk(true);
}

TEST_P(IndexRaceTest, ChangesMadeDuringTheWalkAreInItsResult)
{
	const LateChange& change = GetParam();
	IndexSandbox sandbox;
	for (const std::string& folder : change.before)
		sandbox.MakeFolder(folder);
	sandbox.MakeFolder(change.gate);
	AttributeIndexConfig config = sandbox.Config();
	config.threads = 1;
	bool made = false;
	config.folderHook = [&](const std::string& folder) {
		if (folder != sandbox.Path(change.gate) || made)
			return;
		made = true;
		MakePeople(sandbox);
		sandbox.MakeFile("people/deep/Dee", "Deep");
	};
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	EXPECT_TRUE(MatchesOnceReady(sandbox, index));
	EXPECT_TRUE(made);
	EXPECT_EQ(sandbox.Answer(index).size(), kPeople.size() + 1);
	index.Stop();
}

INSTANTIATE_TEST_SUITE_P(Walks, IndexRaceTest,
    testing::Values(
        // The home folder was read before gate is entered, so people is
        // made after its parent was listed.
        LateChange { "NewFolder", {}, "gate" },
        // people is read before people/gate is found, so the files are
        // made after their folder was listed.
        LateChange { "OldFolder", { "people" }, "people/gate" }),
    [](const testing::TestParamInfo<LateChange>& info) { return std::string(info.param.what); });
