// The running program's syncs share one session: the password command
// runs once however many syncs follow (a prompt of pass does not come
// every 15 minutes), and again only when the settings change or the
// server refuses the password. The state and the folder's contacts stay
// in memory between syncs, yet a change to the folder or a sync by
// another process is never missed.
#include "sync/SyncSession.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "base/PersonFields.h"
#include "common/ScratchFolder.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"
#include "sync/SyncHome.h"

namespace {

class SyncSessionTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!DavServer::Installed(DavServer::Kind::kRadicale))
			GTEST_SKIP() << "radicale is not installed";
		std::string problem;
		ASSERT_TRUE(fServer.Start(&problem)) << problem;
		SetPassword(DavServer::kPassword);
		Configure("");
	}

	void Configure(const std::string& extra)
	{
		fFolder.MakeFile("sync.conf",
		    "url = " + fServer.Book() + "\nuser = " + fServer.User()
		        + "\npassword-command = sh -c 'echo run >>" + (fFolder / "runs") + "; cat "
		        + (fFolder / "password") + "'\nfolder = " + fHome.People() + "\n" + extra);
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

	bool Sync(std::string* problem, SyncSummary* summary = nullptr)
	{
		SyncSummary ignored;
		return fSession.Run(summary != nullptr ? summary : &ignored, problem);
	}

	// The server's card of the contact, as one line per property.
	std::string ServerCard(const std::string& uid) const
	{
		std::string body;
		fServer.Curl({ fServer.Book() + uid + ".vcf" }, &body);
		return body;
	}

	TestReaper fReaper { 60 };
	ScratchFolder fFolder { "zem-session" };
	SyncHome fHome { "session" };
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

TEST_F(SyncSessionTest, ChangesInTheFolderBetweenSyncsAreSent)
{
	fHome.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
	std::string problem;
	SyncSummary summary;
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.sent, 1);
	for (int sync = 0; sync < 2; sync++) {
		ASSERT_TRUE(Sync(&problem, &summary)) << problem;
		EXPECT_EQ(summary.Line(), "0 sent, 0 received, 0 deleted, 0 merged, 0 conflicts");
	}
	// Each kind of change the folder sees: a field, a new file, a removal.
	fHome.SetField("Ann Lee", kFieldHomePhone, "555 1");
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.sent, 1);
	EXPECT_NE(ServerCard("ann").find("555 1"), std::string::npos) << ServerCard("ann");
	fHome.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bo\r\nFN:Bo Ek\r\nEND:VCARD\r\n");
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.sent, 1);
	ASSERT_EQ(unlink(fHome.Path("Bo Ek").c_str()), 0);
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.deleted, 1);
	EXPECT_EQ(fServer.Cards().size(), 1u);
	// A copy with its attributes keeps the UID of its original: it becomes
	// a contact of its own, the original keeps the UID.
	ASSERT_EQ(ChildProcess::Run({ "cp", "-a", fHome.Path("Ann Lee"), fHome.Path("Ann Copy") },
	              ChildProcess::EnvironmentWith({}))
	              .status,
	    0);
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.sent, 1);
	EXPECT_EQ(fHome.Uid("Ann Lee"), "ann");
	EXPECT_NE(fHome.Uid("Ann Copy"), "ann");
	EXPECT_EQ(fServer.Cards().size(), 2u);
}

// A contact changed here goes to the server before the server's changes
// are read, with If-Match: when the server's copy changed meanwhile (a
// field edited on another client) the server refuses it, and the sync
// merges both edits as any sync does.
TEST_F(SyncSessionTest, AContactChangedOnBothSidesIsMergedThoughItIsSentFirst)
{
	fHome.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
	std::string problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	std::string card = ServerCard("ann");
	size_t end = card.find("END:VCARD");
	ASSERT_NE(end, std::string::npos) << card;
	card.insert(end, "EMAIL:ann@example.org\r\n");
	int status = fServer.Curl({ "-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary",
	    card, fServer.Book() + "ann.vcf" });
	ASSERT_TRUE(status == 201 || status == 204) << status;
	fHome.SetField("Ann Lee", kFieldHomePhone, "555 1");
	SyncSummary summary;
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.merged, 1);
	EXPECT_EQ(summary.conflicts, 0);
	EXPECT_EQ(fHome.Field("Ann Lee", kFieldEmail), "ann@example.org");
	std::string merged = ServerCard("ann");
	EXPECT_NE(merged.find("555 1"), std::string::npos) << merged;
	EXPECT_NE(merged.find("ann@example.org"), std::string::npos) << merged;
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.Line(), "0 sent, 0 received, 0 deleted, 0 merged, 0 conflicts");
}

// Another process (a --sync from a timer) syncs the same folder between
// two syncs of the running program: the program reads the new state
// instead of what it remembers, so nothing is sent twice or merged.
TEST_F(SyncSessionTest, ASyncByAnotherProcessIsNotUndone)
{
	fHome.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
	std::string problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	ASSERT_TRUE(Sync(&problem)) << problem;
	fHome.SetField("Ann Lee", kFieldHomePhone, "555 1");
	SyncSession other(fFolder / "sync.conf", fFolder / "sync.state", "", "", fPalette);
	SyncSummary summary;
	ASSERT_TRUE(other.Run(&summary, &problem)) << problem;
	EXPECT_EQ(summary.sent, 1);
	fHome.SetField("Ann Lee", kFieldCity, "Oslo");
	ASSERT_TRUE(Sync(&problem, &summary)) << problem;
	EXPECT_EQ(summary.Line(), "1 sent, 0 received, 0 deleted, 0 merged, 0 conflicts");
	std::string card = ServerCard("ann");
	EXPECT_NE(card.find("555 1"), std::string::npos) << card;
	EXPECT_NE(card.find("Oslo"), std::string::npos) << card;
	EXPECT_EQ(fHome.Files(), std::vector<std::string> { "Ann Lee" });
}

} // namespace
