// The running program syncs by itself: once its first window is painted
// (a card on the server becomes a Person file) and a few seconds after a
// contact changes in the folder (it reaches the server); Misc ▸ Sync
// Settings... opens the settings window, whose OK writes sync.conf and
// syncs again with the new settings.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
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

	// New settings from the window: the book's own URL instead of the
	// root. The sync starts again with them and finds both sides alike.
	ChooseMenuItem(window, 2, "Sync Settings...");
	std::string settings = FindWindow("Sync Settings");
	ASSERT_FALSE(settings.empty()) << Describe();
	Xdo("windowfocus --sync " + settings);
	Key(settings, "End");
	Key(settings, "shift+Home");
	Xdo("type '" + server.Book() + "'");
	WaitForIdle();
	Key(settings, "Return");
	auto configText = [&] {
		std::ifstream file(config + "/sync.conf");
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	};
	EXPECT_TRUE(WaitUntil([&] {
		return configText().find("url = " + server.Book() + "\n") != std::string::npos;
	})) << configText();
	EXPECT_NE(configText().find("password-command = echo secret"), std::string::npos);
	// The sync with the new settings notes their URL in its state.
	std::string noted = "url " + std::to_string(server.Book().size()) + "\n" + server.Book();
	EXPECT_TRUE(WaitUntil([&] {
		std::ifstream file(StateHome() + "/people-zem/sync.state");
		std::stringstream text;
		text << file.rdbuf();
		return text.str().find(noted) != std::string::npos;
	})) << Describe();
	// It found both sides alike: nothing twice on either.
	size_t files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(people))
		files += entry.path().filename().string()[0] != '.' ? 1 : 0;
	EXPECT_EQ(files, 2u);
	EXPECT_EQ(server.Cards().size(), 2u);
}

} // namespace
