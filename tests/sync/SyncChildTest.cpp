// The running editor's syncs go to one sync program kept running: the
// password command runs once for them all.
#include "app/SyncChild.h"

#include <fstream>
#include <gtest/gtest.h>

#include "common/ScratchFolder.h"
#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"
#include "sync/SyncSummary.h"

namespace {

TEST(SyncChildTest, OnePasswordCommandServesEverySync)
{
	if (!DavServer::Installed(DavServer::Kind::kRadicale))
		GTEST_SKIP() << "radicale is not installed";
	TestReaper reaper { 60 };
	ScratchHome home("zem-child");
	DavServer server(DavServer::Kind::kRadicale);
	std::string problem;
	ASSERT_TRUE(server.Start(&problem)) << problem;
	ScratchFolder folder("zem-child-conf");
	std::string runs = folder / "runs";
	// Before it echoes the password, the command appends one line to runs, so the number of lines
	// there is the number of times it ran.
	std::string config = folder.MakeFile("sync.conf",
	    "url = " + server.Book() + "\nuser = " + server.User()
	        + "\npassword-command = sh -c 'echo run >>" + runs + "; echo " + DavServer::kPassword
	        + "'\nfolder = " + home.Home() + "/people\n");
	// A file that is not there reads as 0 lines, so a command that never ran gives 0 and fails the
	// check for 1.
	auto countRuns = [&] {
		std::ifstream file(runs);
		std::string line;
		int count = 0;
		while (std::getline(file, line))
			count++;
		return count;
	};
	SyncChild child(config);
	SyncSummary summary;
	// A password command run per sync would leave 3 lines. A sync that fails ends the test here,
	// before a count of fewer syncs could pass.
	for (int sync = 0; sync < 3; sync++)
		ASSERT_TRUE(child.Sync(&summary, &problem)) << problem;
	EXPECT_EQ(countRuns(), 1);
}

} // namespace
