// A sync's report crosses from the sync program to the editor whole, and
// bytes that are no whole report are refused, never half read. The
// editor's syncs run in the sync program and come back with its counts.
#include "sync/SyncReport.h"

#include <gtest/gtest.h>

#include <app/Message.h>

#include "app/SyncCommand.h"
#include "common/ScopedVariable.h"
#include "sync/DavServer.h"
#include "sync/SyncHome.h"

namespace {

// The five counts all differ, so two of them swapped on the way would show. 70000 does not fit in
// 16 bits.
SyncReport
Report(bool synced, const std::string& problem, std::vector<std::string> problems)
{
	SyncReport report;
	report.synced = synced;
	report.problem = problem;
	report.summary.sent = 3;
	report.summary.received = 70000;
	report.summary.deleted = 1;
	report.summary.merged = 0;
	report.summary.conflicts = 2;
	report.summary.problems = std::move(problems);
	return report;
}

// Line() gives the counts but not the problems' text, so the list is compared on its own.
void
ExpectSame(const SyncReport& a, const SyncReport& b)
{
	EXPECT_EQ(a.synced, b.synced);
	EXPECT_EQ(a.problem, b.problem);
	EXPECT_EQ(a.summary.Line(), b.summary.Line());
	EXPECT_EQ(a.summary.problems, b.summary.problems);
}

TEST(SyncReportTest, ReadsBackAsItWasWritten)
{
	// From an empty report to a failed one. The "a\nb" must come back as one problem, not two, and
	// the letters outside ASCII unchanged.
	const SyncReport rows[] = {
		SyncReport(),
		Report(true, "", {}),
		Report(true, "", { "Ann Lee: the server refused the card (403)", "Bo: too large" }),
		Report(false, "cannot reach 127.0.0.1:1: Connection refused", { "a\nb", "Zoë Ñ" }),
	};
	for (const SyncReport& row : rows) {
		SCOPED_TRACE(row.problem + " / " + row.summary.Line());
		SyncReport back;
		// Starts as the opposite, so an Unflatten that left synced alone would fail.
		back.synced = !row.synced;
		ASSERT_TRUE(back.Unflatten(row.Flatten()));
		ExpectSame(back, row);
	}
}

TEST(SyncReportTest, BytesThatAreNoWholeReportAreRefused)
{
	std::string bytes = Report(false, "failed", { "one", "two" }).Flatten();
	// Tries each cut from 0 bytes to one short of the whole, so even the loss of the last byte
	// must be noticed.
	for (size_t length = 0; length < bytes.size(); length++) {
		SyncReport report;
		EXPECT_FALSE(report.Unflatten(bytes.substr(0, length))) << "cut at " << length;
	}
	// Unlike the cut bytes, this is a message that flattened properly and even has a "synced"
	// field. Being readable as a message must not be enough.
	BMessage other(FourCC("PZsd"));
	other.AddBool("synced", true);
	std::string otherBytes;
	ASSERT_EQ(other.Flatten(&otherBytes), B_OK);
	SyncReport report;
	EXPECT_FALSE(report.Unflatten(otherBytes)) << "a message of another kind";
	EXPECT_FALSE(report.Unflatten("sync: 1 sent, 0 received\n"));
}

// The environment the sync program starts in is the editor's.
class SyncProgramTest : public testing::Test {
protected:
	// fHome comes first because the variables below are built from its path. People() ends in
	// home/people, so "/.." is the home folder and "/../.." the scratch folder: the same places
	// SyncHome::Run sets for people-zem.
	SyncHome fHome { "program" };
	ScopedVariable fHomeVariable { "HOME", (fHome.People() + "/..").c_str() };
	ScopedVariable fConfig { "XDG_CONFIG_HOME", (fHome.People() + "/../../config").c_str() };
	ScopedVariable fState { "XDG_STATE_HOME", (fHome.People() + "/../../state").c_str() };
	ScopedVariable fData { "XDG_DATA_HOME", (fHome.People() + "/../../data").c_str() };
};

TEST_F(SyncProgramTest, TheEditorsSyncRunsInTheSyncProgramAndReportsItsCounts)
{
	// Checked before the skip, so a missing sync program fails the test even where radicale is not
	// installed.
	ASSERT_FALSE(SyncCommand::ProgramPath().empty());
	if (!DavServer::Installed(DavServer::Kind::kRadicale))
		GTEST_SKIP() << "radicale is not installed";
	DavServer server(DavServer::Kind::kRadicale);
	std::string problem;
	ASSERT_TRUE(server.Start(&problem)) << problem;
	// One card only on the server and, below, another only in the folder, so the single sync has
	// exactly one to carry each way.
	ASSERT_EQ(server.PutCard(
	              "cy.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy\r\nFN:Cy Dee\r\nEND:VCARD\r\n"),
	    201);
	fHome.Add("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:di\r\nFN:Di Ek\r\nEND:VCARD\r\n");
	fHome.Configure(server.Book(), server.User(), DavServer::kPassword);

	SyncSummary summary;
	ASSERT_TRUE(SyncCommand::SyncOnce(fHome.ConfigPath(), &summary, &problem)) << problem;
	EXPECT_EQ(summary.Line(), "1 sent, 1 received, 0 deleted, 0 merged, 0 conflicts");
	EXPECT_EQ(server.Cards().size(), 2u);
	EXPECT_EQ(fHome.Files().size(), 2u);
}

TEST_F(SyncProgramTest, AFailedSyncBringsItsReason)
{
	// Port 1 is expected to refuse the connection, so this test needs no server and is not skipped
	// without radicale.
	fHome.Configure("http://127.0.0.1:1/", "", "");
	SyncSummary summary;
	// A count left from before must not survive a failed sync; the line checked below is all
	// zeros.
	summary.sent = 5;
	std::string problem;
	EXPECT_FALSE(SyncCommand::SyncOnce(fHome.ConfigPath(), &summary, &problem));
	EXPECT_NE(problem.find("127.0.0.1"), std::string::npos) << problem;
	EXPECT_EQ(summary.Line(), "0 sent, 0 received, 0 deleted, 0 merged, 0 conflicts");

	// Here the settings file itself is missing, and the reason must name it.
	EXPECT_FALSE(SyncCommand::SyncOnce(fHome.ConfigPath() + ".missing", &summary, &problem));
	EXPECT_NE(problem.find("sync.conf.missing"), std::string::npos) << problem;
}

} // namespace
