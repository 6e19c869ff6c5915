// Two machines, A and B, sync one address book on a real CardDAV server
// through people-zem --sync: what one side creates, edits or deletes
// reaches the other; edits on both sides merge field by field, and the
// same field edited on both keeps both versions; a card written by another
// client arrives whole. Each test runs against Radicale and Xandikos.
#include <gtest/gtest.h>

#include "base/PersonFields.h"
#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"
#include "sync/SyncHome.h"

namespace {

// One card is vCard 3.0 and the other 4.0, so both versions make the trip. The UID is fixed so
// that it can be compared on the other side.
const std::string kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-lee\r\nFN:Ann Lee\r\n"
                         "TEL;TYPE=home:111\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n";
const std::string kBo = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:bo\r\nFN:Bo Ek\r\nEND:VCARD\r\n";

class SyncServerTest : public ::testing::TestWithParam<DavServer::Kind> {
protected:
	void SetUp() override
	{
		// A skip or a failed ASSERT in SetUp also keeps the test's body from running.
		if (!DavServer::Installed(GetParam()))
			GTEST_SKIP() << DavServer::Program(GetParam()) << " is not installed";
		std::string problem;
		ASSERT_TRUE(fServer.Start(&problem)) << problem;
		for (SyncHome* home : { &fA, &fB })
			home->Configure(fServer.Root(), fServer.User(), DavServer::kPassword, "timeout = 10\n");
	}

	TestReaper fReaper { 90 };
	ScratchHome fScratch;
	// The parameter is already set when the fixture is made, so a member may be initialised from
	// it.
	DavServer fServer { GetParam() };
	SyncHome fA { "a" };
	SyncHome fB { "b" };
};

TEST_P(SyncServerTest, CreatedOnOneSideAppearsOnTheOtherAndEditsTravelBack)
{
	fA.Add(kAnn + kBo);
	EXPECT_NE(fA.Sync().out.find("sync: 2 sent, 0 received"), std::string::npos);
	EXPECT_NE(fB.Sync().out.find("sync: 0 sent, 2 received"), std::string::npos);
	EXPECT_EQ(fB.Files(), (std::vector<std::string> { "Ann Lee", "Bo Ek" }));
	EXPECT_EQ(fB.Field("Ann Lee", kFieldHomePhone), "111");
	EXPECT_EQ(fB.Uid("Ann Lee"), "ann-lee");

	fB.SetField("Ann Lee", kFieldHomePhone, "222");
	EXPECT_NE(fB.Sync().out.find("sync: 1 sent, 0 received"), std::string::npos);
	EXPECT_NE(fA.Sync().out.find("sync: 0 sent, 1 received"), std::string::npos);
	EXPECT_EQ(fA.Field("Ann Lee", kFieldHomePhone), "222");
	// Both sides alike: nothing more to do on either.
	EXPECT_NE(fA.Sync().out.find("sync: 0 sent, 0 received, 0 deleted"), std::string::npos);
	// B sent the last edit and A received it. If a received card counted as a local edit, one of
	// these syncs would send it again and the card would go back and forth.
	EXPECT_NE(fB.Sync().out.find("sync: 0 sent, 0 received, 0 deleted"), std::string::npos);
	EXPECT_EQ(fServer.Cards().size(), 2u);
}

TEST_P(SyncServerTest, DeletesTravelBothWaysAndLandInTheTrash)
{
	fA.Add(kAnn + kBo);
	fA.Sync();
	fB.Sync();
	// unlink removes the file outright, without A's Trash. B loses its copy through the sync, and
	// that copy must be in B's Trash.
	ASSERT_EQ(unlink(fA.Path("Ann Lee").c_str()), 0);
	EXPECT_NE(fA.Sync().out.find("1 deleted"), std::string::npos);
	EXPECT_NE(fB.Sync().out.find("1 deleted"), std::string::npos);
	EXPECT_EQ(fB.Files(), (std::vector<std::string> { "Bo Ek" }));
	EXPECT_EQ(fB.Trashed(), (std::vector<std::string> { "Ann Lee" }));

	// The other direction. B syncs first, so that the card is gone from the server when A asks.
	ASSERT_EQ(unlink(fB.Path("Bo Ek").c_str()), 0);
	fB.Sync();
	fA.Sync();
	EXPECT_TRUE(fA.Files().empty());
	EXPECT_TRUE(fServer.Cards().empty());
}

TEST_P(SyncServerTest, DeletedHereButChangedThereComesBack)
{
	fA.Add(kAnn);
	fA.Sync();
	fB.Sync();
	// A's edit reaches the server before B's sync, so B has deleted an older state than the one it
	// finds there. The change wins over the deletion.
	fA.SetField("Ann Lee", kFieldNickname, "Annie");
	fA.Sync();
	ASSERT_EQ(unlink(fB.Path("Ann Lee").c_str()), 0);
	fB.Sync();
	EXPECT_EQ(fB.Field("Ann Lee", kFieldNickname), "Annie");
	EXPECT_EQ(fServer.Cards().size(), 1u);
}

TEST_P(SyncServerTest, DifferentFieldsEditedOnBothSidesAreMerged)
{
	fA.Add(kAnn);
	fA.Sync();
	fB.Sync();
	fA.SetField("Ann Lee", kFieldCity, "Paris");
	fB.SetField("Ann Lee", kFieldCompany, "ACME");
	// Both edits start from the same synced card. A goes first and simply sends; B then finds its
	// own file and the server's card both changed, and does the merge. A needs one more sync to
	// get the company.
	fA.Sync();
	EXPECT_NE(fB.Sync().out.find("1 merged, 0 conflicts"), std::string::npos);
	fA.Sync();
	for (SyncHome* home : { &fA, &fB }) {
		EXPECT_EQ(home->Files(), (std::vector<std::string> { "Ann Lee" }));
		EXPECT_EQ(home->Field("Ann Lee", kFieldCity), "Paris");
		EXPECT_EQ(home->Field("Ann Lee", kFieldCompany), "ACME");
	}
}

TEST_P(SyncServerTest, TheSameFieldEditedOnBothSidesKeepsBoth)
{
	fA.Add(kAnn);
	fA.Sync();
	fB.Sync();
	fA.SetField("Ann Lee", kFieldEmail, "a@one.org");
	fB.SetField("Ann Lee", kFieldEmail, "b@two.org");
	fA.Sync();
	// B syncs second, so the conflict is settled there: its own value stays in "Ann Lee" and the
	// one from the server goes to a new file.
	EXPECT_NE(fB.Sync().out.find("1 conflict"), std::string::npos);
	std::vector<std::string> files = fB.Files();
	ASSERT_EQ(files.size(), 2u);
	EXPECT_EQ(files[0], "Ann Lee");
	// rfind from position 0 matches only at the start. The rest of the name is left open.
	EXPECT_EQ(files[1].rfind("Ann Lee (conflict ", 0), 0u) << files[1];
	EXPECT_EQ(fB.Field("Ann Lee", kFieldEmail), "b@two.org");
	EXPECT_EQ(fB.Field(files[1], kFieldEmail), "a@one.org");
	// The kept version is a contact of its own everywhere.
	fA.Sync();
	// A can have the second file only if B's one sync both made the copy and sent it.
	EXPECT_EQ(fA.Files().size(), 2u);
	EXPECT_EQ(fServer.Cards().size(), 2u);
}

TEST_P(SyncServerTest, ACardWrittenByAnotherClientArrivesWhole)
{
	std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:other-client\r\nFN:Cy Dee\r\n"
	                   "N:Dee;Cy;;;\r\nTEL;TYPE=work:555\r\nTEL;TYPE=cell:777\r\n"
	                   "BDAY:1990-01-02\r\nX-CUSTOM;X-P=1:kept as it is\r\nEND:VCARD\r\n";
	// Sent with curl and not by people-zem, so the card and its name other.vcf are not of the
	// sync's making. 201 says it was newly created.
	ASSERT_EQ(fServer.Curl({ "-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary", card,
	              fServer.Book() + "other.vcf" }),
	    201);
	fB.Sync();
	EXPECT_EQ(fB.Field("Cy Dee", kFieldWorkPhone), "555");
	// The edit makes B write the card back. Without it the server would still hold the original
	// text and the check below would prove nothing.
	fB.SetField("Cy Dee", kFieldCity, "Oslo");
	fB.Sync();
	std::string body;
	// Read raw from the same other.vcf: the edited card must replace the old one there, with the
	// lines B did not touch still in it.
	ASSERT_EQ(fServer.Curl({ fServer.Book() + "other.vcf" }, &body), 200);
	for (const char* line : { "TEL;TYPE=cell:777", "BDAY:1990-01-02",
	         "X-CUSTOM;X-P=1:kept as it is", "Oslo", "UID:other-client" })
		EXPECT_NE(body.find(line), std::string::npos) << line << " in\n" << body;
}

TEST_P(SyncServerTest, TheBookIsFoundFromItselfTheCollectionAboveOrTheServerRoot)
{
	// fA and fB use the server's root; these give the book and the
	// collection above it (Radicale's principal, Xandikos's address book
	// home), which discovery must get through differently.
	SyncHome book("book");
	book.Configure(fServer.Book(), fServer.User(), DavServer::kPassword);
	SyncHome above("above");
	// The book's address ends in "/", so the search starts one character before it. For "/u/b/",
	// of 5 characters, it starts at 3, finds the "/" at 2 and keeps 3 characters: "/u/".
	std::string aboveUrl
	    = fServer.Book().substr(0, fServer.Book().rfind('/', fServer.Book().size() - 2) + 1);
	above.Configure(aboveUrl, fServer.User(), DavServer::kPassword);
	book.Add(kAnn);
	EXPECT_NE(book.Sync().out.find("sync: 1 sent"), std::string::npos);
	// One card received by each shows that all three addresses led to the same book, as only the
	// home named "book" sent one.
	for (SyncHome* home : { &above, &fA }) {
		EXPECT_NE(home->Sync().out.find("sync: 0 sent, 1 received"), std::string::npos);
		EXPECT_EQ(home->Files(), (std::vector<std::string> { "Ann Lee" }));
	}
}

// Names each run after its server program instead of a number. Such a name may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, SyncServerTest,
    ::testing::Values(DavServer::Kind::kRadicale, DavServer::Kind::kXandikos),
    [](const auto& info) { return std::string(DavServer::Program(info.param)); });

} // namespace
