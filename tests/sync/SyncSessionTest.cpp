// The running program's syncs share one session: the password command
// runs once however many syncs follow (a prompt of pass does not come
// every 15 minutes), and again only when the settings change or the
// server refuses the password.
#include "sync/SyncSession.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "common/ScratchFolder.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"

namespace {

class SyncSessionTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!DavServer::Installed(DavServer::Kind::kRadicale))
			GTEST_SKIP() << "radicale is not installed";
		std::string problem;
		ASSERT_TRUE(fServer.Start(&problem)) << problem;
		fFolder.MakeFolder("people");
		SetPassword(DavServer::kPassword);
		Configure("");
	}

	void Configure(const std::string& extra)
	{
		fFolder.MakeFile("sync.conf",
		    "url = " + fServer.Book() + "\nuser = " + fServer.User()
		        + "\npassword-command = sh -c 'echo run >>" + (fFolder / "runs") + "; cat "
		        + (fFolder / "password") + "'\nfolder = " + (fFolder / "people") + "\n" + extra);
	}

	void SetPassword(const std::string& password) { fFolder.MakeFile("password", password); }

	// How many times the password command ran.
	int Runs() const
	{
		std::ifstream file(fFolder / "runs");
		std::string line;
		int runs = 0;
		while (std::getline(file, line))
			runs++;
		return runs;
	}

	bool Sync(std::string* problem)
	{
		SyncSummary summary;
		return fSession.Run(&summary, problem);
	}

	TestReaper fReaper { 60 };
	ScratchFolder fFolder { "zem-session" };
	DavServer fServer { DavServer::Kind::kRadicale };
	rgb_color fPalette[256] = {};
	SyncSession fSession { fFolder / "sync.conf", fFolder / "sync.state", "", "", fPalette };
};

TEST_F(SyncSessionTest, ThePasswordCommandRunsOnceForManySyncs)
{
	std::string problem;
	for (int sync = 0; sync < 3; sync++)
		ASSERT_TRUE(Sync(&problem)) << problem;
	EXPECT_EQ(Runs(), 1);
	EXPECT_EQ(fSession.PasswordFetches(), 1);
}

TEST_F(SyncSessionTest, ARefusedPasswordIsAskedForAgainAtTheNextSync)
{
	SetPassword("wrong");
	std::string problem;
	EXPECT_FALSE(Sync(&problem));
	EXPECT_NE(problem.find("401"), std::string::npos) << problem;
	EXPECT_EQ(problem.find("wrong"), std::string::npos) << problem;
	EXPECT_EQ(Runs(), 1);
	// The user mends the password; the next sync takes the new one.
	SetPassword(DavServer::kPassword);
	EXPECT_TRUE(Sync(&problem)) << problem;
	EXPECT_TRUE(Sync(&problem)) << problem;
	EXPECT_EQ(Runs(), 2);
}

TEST_F(SyncSessionTest, NewSettingsAskForThePasswordAgain)
{
	std::string problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	Configure("timeout = 20\n");
	ASSERT_TRUE(Sync(&problem)) << problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	EXPECT_EQ(Runs(), 2);
	// Settings that cannot be read stop the sync and forget the password.
	fFolder.MakeFile("sync.conf", "url = \n");
	EXPECT_FALSE(Sync(&problem));
	Configure("timeout = 20\n");
	ASSERT_TRUE(Sync(&problem)) << problem;
	EXPECT_EQ(Runs(), 3);
}

} // namespace
