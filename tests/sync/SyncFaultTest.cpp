// The sync meets a failing server: a card changed on the server between
// listing and sending (a real 412), answers of 500, a stall, an answer
// that is no multistatus, the server stopped in the middle, a wrong
// password. Each gives a clear message and loses nothing, and the next
// sync completes without duplicates. Radicale, behind a faulty proxy of
// the test's own.
#include <gtest/gtest.h>
#include <memory>

#include "base/PersonFields.h"
#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"
#include "sync/FaultyProxy.h"
#include "sync/SyncHome.h"

namespace {

typedef FaultyProxy::Action Action;
typedef FaultyProxy::Fault Fault;

std::string
Cards(int count)
{
	std::string cards;
	for (int at = 1; at <= count; at++) {
		std::string number = std::to_string(at);
		cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-" + number + "\r\nFN:Person " + number
		    + "\r\nTEL;TYPE=home:" + number + "\r\nEND:VCARD\r\n";
	}
	return cards;
}

bool
Has(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

class SyncFaultTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!DavServer::Installed(DavServer::Kind::kRadicale))
			GTEST_SKIP() << "radicale is not installed";
		std::string problem;
		ASSERT_TRUE(fServer.Start(&problem)) << problem;
		fProxy = std::make_unique<FaultyProxy>(fServer.Port(), nullptr);
		ASSERT_TRUE(fProxy->Start());
		// A goes through the proxy and gives up on a silent server soon.
		fA.Configure(fProxy->Root(), fServer.User(), DavServer::kPassword, "timeout = 1\n");
		fB.Configure(fServer.Root(), fServer.User(), DavServer::kPassword, "timeout = 10\n");
	}

	ChildResult FailingSync(const SyncHome& home)
	{
		ChildResult result = home.Run({ "--sync" });
		EXPECT_EQ(result.status, 1) << result.out << result.errors;
		return result;
	}

	TestReaper fReaper { 90 };
	ScratchHome fScratch;
	DavServer fServer { DavServer::Kind::kRadicale };
	std::unique_ptr<FaultyProxy> fProxy;
	SyncHome fA { "a" };
	SyncHome fB { "b" };
};

TEST_F(SyncFaultTest, ACardChangedOnTheServerWhileSendingIsMergedAndSentAgain)
{
	fA.Add(Cards(1));
	fA.Sync();
	fB.Sync();
	fA.SetField("Person 1", kFieldCompany, "ACME");
	int puts = 0;
	// Just before A's card goes out, B changes the same contact on the
	// server, so the server itself refuses A's If-Match.
	fProxy->SetRule([&](const std::string& method, const std::string&, int) {
		if (method == "PUT" && puts++ == 0) {
			fB.SetField("Person 1", kFieldCity, "Rome");
			fB.Sync();
		}
		return Action();
	});
	fA.Sync();
	// Taking the rule's lock orders what the rule did before what follows.
	fProxy->SetRule(nullptr);
	EXPECT_EQ(puts, 2);
	fB.Sync();
	for (SyncHome* home : { &fA, &fB }) {
		EXPECT_EQ(home->Field("Person 1", kFieldCompany), "ACME");
		EXPECT_EQ(home->Field("Person 1", kFieldCity), "Rome");
	}
	EXPECT_EQ(fServer.Cards().size(), 1u);
}

TEST_F(SyncFaultTest, ServerErrorsAreNamedAndTheNextSyncCompletes)
{
	fA.Add(Cards(1));
	fProxy->SetRule([](const std::string& method, const std::string&, int) {
		return method == "PUT" ? Action { Fault::kAnswer, 500 } : Action();
	});
	ChildResult failed = FailingSync(fA);
	EXPECT_TRUE(Has(failed.errors, "answered 500 to PUT")) << failed.errors;
	EXPECT_TRUE(Has(failed.out, "sync: 0 sent")) << failed.out;
	fProxy->SetRule(nullptr);
	EXPECT_TRUE(Has(fA.Sync().out, "sync: 1 sent"));
	fB.Sync();
	EXPECT_EQ(fB.Files(), (std::vector<std::string> { "Person 1" }));
	EXPECT_EQ(fServer.Cards().size(), 1u);
}

TEST_F(SyncFaultTest, AStalledServerIsGivenUpAfterTheTimeout)
{
	fProxy->SetRule(
	    [](const std::string&, const std::string&, int) { return Action { Fault::kStall }; });
	ChildResult failed = FailingSync(fA);
	EXPECT_TRUE(Has(failed.errors, "no answer from")) << failed.errors;
}

TEST_F(SyncFaultTest, AnAnswerThatIsNoMultistatusIsAnErrorAndRemovesNothing)
{
	fA.Add(Cards(2));
	fA.Sync();
	fProxy->SetRule([](const std::string& method, const std::string&, int) {
		if (method != "REPORT" && method != "PROPFIND")
			return Action();
		return Action { Fault::kAnswer, 207, "<html><body>maintenance</body></html>" };
	});
	ChildResult failed = FailingSync(fA);
	EXPECT_TRUE(Has(failed.errors, "not a WebDAV multistatus")) << failed.errors;
	EXPECT_EQ(fA.Files().size(), 2u);
	EXPECT_TRUE(fA.Trashed().empty());
	fProxy->SetRule(nullptr);
	EXPECT_TRUE(Has(fA.Sync().out, "sync: 0 sent, 0 received, 0 deleted"));
	EXPECT_EQ(fA.Files().size(), 2u);
}

TEST_F(SyncFaultTest, TheServerStoppedMidwayLeavesNoDuplicates)
{
	fA.Add(Cards(5));
	int puts = 0;
	// The third card reaches the server but its answer does not; then
	// the server is gone.
	fProxy->SetRule([&](const std::string& method, const std::string&, int) {
		if (method != "PUT")
			return Action();
		puts++;
		if (puts == 3)
			return Action { Fault::kLoseAnswer };
		if (puts == 4)
			fServer.Stop();
		return Action();
	});
	ChildResult failed = FailingSync(fA);
	EXPECT_TRUE(Has(failed.errors, "no answer from")) << failed.errors;
	fProxy->SetRule(nullptr);
	std::string problem;
	ASSERT_TRUE(fServer.Start(&problem)) << problem;
	fA.Sync();
	EXPECT_EQ(fServer.Cards().size(), 5u);
	EXPECT_EQ(fA.Files().size(), 5u);
	fB.Sync();
	EXPECT_EQ(fB.Files(),
	    (std::vector<std::string> { "Person 1", "Person 2", "Person 3", "Person 4", "Person 5" }));
}

TEST_F(SyncFaultTest, AWrongPasswordIsNamedAndNeverShown)
{
	fB.Configure(fServer.Root(), fServer.User(), "wrong-pass-4711");
	ChildResult failed = FailingSync(fB);
	EXPECT_TRUE(Has(failed.errors, "refused the user name or password")) << failed.errors;
	EXPECT_FALSE(Has(failed.out + failed.errors, "wrong-pass-4711"));
}

} // namespace
