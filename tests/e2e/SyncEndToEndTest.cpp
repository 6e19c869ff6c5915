// The running program syncs by itself: once its first window is painted
// (a card on the server becomes a Person file) and a few seconds after a
// contact changes in the folder (it reaches the server); Misc ▸ Sync
// Settings... opens the settings window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "EndToEndFixture.h"
#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "sync/DavServer.h"
#include "vcard/VCardImporter.h"

namespace {

using namespace e2e;

class SyncEndToEnd : public EndToEndFixture { };

bool
Exists(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

TEST_F(SyncEndToEnd, TheRunningProgramSyncsAfterItsFirstWindowAndAfterAChange)
{
	if (!DavServer::Installed(DavServer::Kind::kRadicale))
		GTEST_SKIP() << "radicale is not installed";
	DavServer server(DavServer::Kind::kRadicale);
	std::string problem;
	ASSERT_TRUE(server.Start(&problem)) << problem;
	std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy\r\nFN:Cy Dee\r\nEND:VCARD\r\n";
	ASSERT_EQ(server.Curl({ "-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary", card,
	              server.Book() + "cy.vcf" }),
	    201);
	std::string config = ConfigFolder() + "/People.zem";
	mkdir(config.c_str(), 0700);
	FILE* file = fopen((config + "/sync.conf").c_str(), "w");
	ASSERT_NE(file, nullptr);
	fprintf(file, "url = %s\nuser = alice\npassword-command = echo secret\nfolder = ~/people\n",
	    server.Root().c_str());
	fclose(file);

	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << Describe();
	std::string people = Home() + "/people";
	ASSERT_TRUE(WaitUntil([&] { return Exists(people + "/Cy Dee"); })) << Describe();

	VCardImporter importer(people, PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon));
	ASSERT_EQ(importer.Scan(), B_OK);
	importer.Import("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:di\r\nFN:Di Ek\r\nEND:VCARD\r\n",
	    [](const ImportOutcome& outcome) {
		    EXPECT_NE(outcome.kind, ImportOutcome::Kind::kSkipped) << outcome.reason;
	    });
	EXPECT_TRUE(WaitUntil([&] { return server.Cards().size() == 2; })) << Describe();

	ChooseMenuItem(window, 2, "Sync Settings...");
	EXPECT_FALSE(FindWindow("Sync Settings").empty()) << Describe();
}

} // namespace
