// A sync with nothing changed asks the book for its change tag (getctag)
// and nothing more, once a sync has seen the tag while the cards were
// known; any change on the server still arrives, also one made and undone
// around the moment the tag is read, and a book that gives no tag is asked
// for its changes every time. A goes through a proxy of the test's own,
// which notes the requests; each test runs against Radicale and Xandikos.
#include <algorithm>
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

std::string
Card(const std::string& uid, const std::string& name, const std::string& phone)
{
	return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name
	    + "\r\nTEL;TYPE=home:" + phone + "\r\nEND:VCARD\r\n";
}

bool
Stored(int status)
{
	return status >= 200 && status <= 299;
}

bool
Has(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

class SyncChangeTagTest : public ::testing::TestWithParam<DavServer::Kind> {
protected:
	void SetUp() override
	{
		if (!DavServer::Installed(GetParam()))
			GTEST_SKIP() << DavServer::Program(GetParam()) << " is not installed";
		std::string problem;
		ASSERT_TRUE(fServer.Start(&problem)) << problem;
		fProxy = std::make_unique<FaultyProxy>(fServer.Port(), nullptr);
		ASSERT_TRUE(fProxy->Start());
		fA.Configure(fProxy->Root(), fServer.User(), DavServer::kPassword, "timeout = 10\n");
		fB.Configure(fServer.Root(), fServer.User(), DavServer::kPassword, "timeout = 10\n");
	}

	enum class Tag { kServers, kNone };

	// A's sync, with the methods of the requests it made. kNone: every
	// PROPFIND (each one of A's is a tag read, the book being known) is
	// answered with a multistatus that has no tag.
	std::string SyncA(std::vector<std::string>* methods = nullptr, Tag tag = Tag::kServers)
	{
		std::vector<std::string> seen;
		fProxy->SetRule([&](const std::string& method, const std::string& path, int) {
			seen.push_back(method);
			if (tag == Tag::kServers || method != "PROPFIND")
				return Action();
			Action action;
			action.fault = FaultyProxy::Fault::kAnswer;
			action.status = 207;
			action.body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
			              "<d:href>"
			    + path
			    + "</d:href><d:propstat><d:prop/><d:status>HTTP/1.1 404 Not Found</d:status>"
			      "</d:propstat></d:response></d:multistatus>";
			return action;
		});
		std::string out = fA.Sync().out;
		// Taking the rule's lock orders what the rule did before what follows.
		fProxy->SetRule(nullptr);
		if (methods != nullptr)
			*methods = seen;
		return out;
	}

	TestReaper fReaper { 90 };
	ScratchHome fScratch;
	DavServer fServer { GetParam() };
	std::unique_ptr<FaultyProxy> fProxy;
	SyncHome fA { "a" };
	SyncHome fB { "b" };
};

const std::vector<std::string> kTagOnly = { "PROPFIND" };

TEST_P(SyncChangeTagTest, AnUnchangedBookIsAskedForItsTagOnlyAndChangesStillArrive)
{
	fA.Add(Card("ann", "Ann Lee", "111"));
	std::vector<std::string> methods;
	EXPECT_TRUE(Has(SyncA(), "1 sent, 0 received"));
	EXPECT_TRUE(Has(SyncA(&methods), "0 sent, 0 received, 0 deleted"));
	EXPECT_EQ(methods, kTagOnly) << "after a sync that sent";

	fB.Sync();
	fB.SetField("Ann Lee", kFieldHomePhone, "222");
	fB.Sync();
	EXPECT_TRUE(Has(SyncA(), "0 sent, 1 received"));
	EXPECT_EQ(fA.Field("Ann Lee", kFieldHomePhone), "222");
	EXPECT_TRUE(Has(SyncA(&methods), "0 sent, 0 received, 0 deleted"));
	EXPECT_EQ(methods, kTagOnly) << "after a sync that received";

	ASSERT_TRUE(Stored(fServer.PutCard("bo.vcf", Card("bo", "Bo Ek", "333"))));
	EXPECT_TRUE(Has(SyncA(), "0 sent, 1 received"));
	ASSERT_TRUE(Stored(fServer.Curl({ "-X", "DELETE", fServer.Book() + "bo.vcf" })));
	EXPECT_TRUE(Has(SyncA(), "0 sent, 0 received, 1 deleted"));
	EXPECT_EQ(fA.Files(), (std::vector<std::string> { "Ann Lee" }));
	EXPECT_TRUE(Has(SyncA(&methods), "0 sent, 0 received, 0 deleted"));
	EXPECT_EQ(methods, kTagOnly) << "after a sync that deleted";
}

// Another client changes Cy just before A reads the tag after receiving
// Bo, and puts Cy back after A's sync: the tag A read stands for cards A
// never had. Were it noted, Cy changed the same way once more would bring
// back the tag as noted, and A would never see the change.
TEST_P(SyncChangeTagTest, ACardChangedJustBeforeTheTagIsReadIsNotHidden)
{
	const std::string cy = Card("cy", "Cy Dee", "555");
	const std::string changed = Card("cy", "Cy Dee", "666");
	ASSERT_TRUE(Stored(fServer.PutCard("cy.vcf", cy)));
	EXPECT_TRUE(Has(SyncA(), "0 sent, 1 received"));
	ASSERT_TRUE(Stored(fServer.PutCard("bo.vcf", Card("bo", "Bo Ek", "333"))));
	int propfinds = 0;
	fProxy->SetRule([&](const std::string& method, const std::string&, int) {
		// The first PROPFIND finds the tag changed; the last reads it once
		// Bo is in.
		if (method == "PROPFIND")
			propfinds++;
		if (method == "PROPFIND" && propfinds == 2) {
			EXPECT_TRUE(Stored(fServer.PutCard("cy.vcf", changed)));
		}
		return Action();
	});
	std::string out = fA.Sync().out;
	fProxy->SetRule(nullptr);
	EXPECT_TRUE(Has(out, "0 sent, 1 received")) << out;
	ASSERT_EQ(propfinds, 2);
	EXPECT_EQ(fA.Field("Cy Dee", kFieldHomePhone), "555");

	ASSERT_TRUE(Stored(fServer.PutCard("cy.vcf", cy)));
	ASSERT_TRUE(Stored(fServer.PutCard("cy.vcf", changed)));
	EXPECT_TRUE(Has(SyncA(), "0 sent, 1 received"));
	EXPECT_EQ(fA.Field("Cy Dee", kFieldHomePhone), "666");
}

TEST_P(SyncChangeTagTest, ABookWithoutTagIsAskedForItsChangesEveryTime)
{
	fA.Add(Card("ann", "Ann Lee", "111"));
	SyncA();
	fB.Sync();
	fB.SetField("Ann Lee", kFieldHomePhone, "222");
	fB.Sync();
	std::vector<std::string> methods;
	EXPECT_TRUE(Has(SyncA(&methods, Tag::kNone), "0 sent, 1 received"));
	EXPECT_EQ(fA.Field("Ann Lee", kFieldHomePhone), "222");
	for (int run = 0; run < 2; run++) {
		EXPECT_TRUE(Has(SyncA(&methods, Tag::kNone), "0 sent, 0 received, 0 deleted"));
		EXPECT_EQ(std::count(methods.begin(), methods.end(), "REPORT"), 1) << "run " << run;
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncChangeTagTest,
    ::testing::Values(DavServer::Kind::kRadicale, DavServer::Kind::kXandikos),
    [](const ::testing::TestParamInfo<DavServer::Kind>& info) {
	    return std::string(DavServer::Program(info.param));
    });

} // namespace
