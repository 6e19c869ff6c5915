// The sync password in the desktop's Secret Service, a real one on a
// private bus: what the settings window keeps there is read back for its
// URL and user only, and people-zem --sync syncs with it; on a desktop
// without a Secret Service the sync says so and suggests a password
// command.
#include "SecretService.h"

#include <gtest/gtest.h>
#include <memory>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Messenger.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/HeadlessBackend.h>
#include <support/KeyCodes.h>

#include "app/SyncCommand.h"
#include "common/Headless.h"
#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "common/Wait.h"
#include "prefs/Preferences.h"
#include "sync/DavServer.h"
#include "sync/PasswordSource.h"
#include "sync/SyncHome.h"
#include "syncwindow/SyncSettingsWindow.h"

namespace {

const std::string kUrl = "https://dav.example.org/alice/contacts/";

// One keyring for the whole program: the process keeps its first
// connection to the session bus.
class SecretServiceTest : public ::testing::Test {
protected:
	// Runs once, before the first test of the suite. A failure here is only noted in sStarted and
	// sProblem, and SetUp reports it for each test. Without the programs sService stays null.
	static void SetUpTestSuite()
	{
		if (!SecretService::Installed())
			return;
		sService = new SecretService(SecretService::Keyring::kRunning);
		std::string problem;
		sStarted = sService->Start(&problem);
		sProblem = problem;
		// Has to be set before anything in this process connects to the session bus, since a later
		// change would not move a connection already made.
		setenv("DBUS_SESSION_BUS_ADDRESS", sService->Address().c_str(), 1);
	}

	// Deleting the service stops its processes. When nothing was installed the pointer is null and
	// the delete does nothing.
	static void TearDownTestSuite()
	{
		delete sService;
		sService = nullptr;
	}

	// Both a skip and a failed assertion in SetUp keep the test body from running, so the bodies
	// can count on a started service.
	void SetUp() override
	{
		if (!SecretService::Installed())
			GTEST_SKIP() << "dbus-daemon, dbus-send or gnome-keyring-daemon is not installed";
		ASSERT_TRUE(sStarted) << sProblem;
	}

	// A failure comes back as its message in parentheses, so a failed comparison prints the
	// reason, and WaitUntil can call this repeatedly until the password appears.
	static std::string LookUp(const std::string& url, const std::string& user)
	{
		std::string password, problem;
		if (!PasswordSource::LookUpSecret(url, user, &password, &problem))
			return "(" + problem + ")";
		return password;
	}

	TestReaper fReaper { 60 };
	static SecretService* sService;
	static bool sStarted;
	static std::string sProblem;
};

SecretService* SecretServiceTest::sService = nullptr;
bool SecretServiceTest::sStarted = false;
std::string SecretServiceTest::sProblem;

TEST_F(SecretServiceTest, APasswordKeptIsReadBackForItsUrlAndUserOnly)
{
	std::string problem;
	// The password holds a space and two-byte UTF-8 letters, which must come back byte for byte.
	ASSERT_EQ(PasswordSource::StoreSecret(kUrl, "alice", "p\xC3\xA4ss w\xC3\xB6rd", &problem),
	    PasswordSource::Stored::kYes)
	    << problem;
	EXPECT_EQ(LookUp(kUrl, "alice"), "p\xC3\xA4ss w\xC3\xB6rd");
	std::string password;
	// The first argument is the password command; left empty, Fetch has to arrive at the stored
	// secret.
	ASSERT_TRUE(PasswordSource::Fetch("", kUrl, "alice", &password, &problem)) << problem;
	EXPECT_EQ(password, "p\xC3\xA4ss w\xC3\xB6rd");
	// Kept again, it replaces the old one.
	ASSERT_EQ(PasswordSource::StoreSecret(kUrl, "alice", "second", &problem),
	    PasswordSource::Stored::kYes);
	EXPECT_EQ(LookUp(kUrl, "alice"), "second");

	// One part of the key is changed at a time: first the user, then the URL. The second URL
	// merely extends the stored one, so a match by prefix would be caught.
	EXPECT_FALSE(PasswordSource::LookUpSecret(kUrl, "bob", &password, &problem));
	EXPECT_NE(problem.find("holds no password for bob"), std::string::npos) << problem;
	EXPECT_FALSE(PasswordSource::LookUpSecret(kUrl + "other/", "alice", &password, &problem));
}

TEST_F(SecretServiceTest, TheSettingsWindowKeepsThePasswordTypedThere)
{
	ASSERT_NE(headless::Start(), nullptr);
	ScratchHome home;
	BApplication application("application/x-vnd.zem-secrettest", B_MULTIPLE_LAUNCH);
	gPrefs = new Preferences;
	SyncConfig config;
	config.url = kUrl;
	config.user = "carol";
	config.folder = home.Home() + "/people";
	auto* window = new SyncSettingsWindow(config, "Not synced yet.", SyncCommand::ProgramPath());
	window->Show();
	headless::Flush(window);
	// Taken while the window is open. Once the window has closed, its pointer may no longer be
	// used, but the messenger can still be asked whether its target exists.
	BMessenger messenger(window);
	// The window runs in a thread of its own, so its views are touched only under its lock. The
	// lock is given back before keys are injected, or the window could not handle them.
	window->Lock();
	auto* field = dynamic_cast<BTextControl*>(window->FindView("password"));
	ASSERT_NE(field, nullptr);
	EXPECT_TRUE(field->TextView()->IsTypingHidden());
	field->TextView()->MakeFocus(true);
	window->Unlock();
	int32 surface = headless::Surface(window);
	headless::Start()->InjectKey(surface, "typed s3cret");
	headless::Start()->InjectKey(surface, std::string(1, B_ENTER));
	// The keys are handled in the window's thread, so the result is polled for and not expected at
	// once.
	EXPECT_TRUE(WaitUntil([&] { return LookUp(kUrl, "carol") == "typed s3cret"; }))
	    << LookUp(kUrl, "carol");
	// Kept, the window closes as OK does.
	EXPECT_TRUE(WaitUntil([&] { return !messenger.IsValid(); }));
	headless::Quit(messenger);
	delete gPrefs;
	gPrefs = nullptr;
}

TEST_F(SecretServiceTest, SyncTakesThePasswordFromTheSecretService)
{
	if (!DavServer::Installed(DavServer::Kind::kRadicale))
		GTEST_SKIP() << "radicale is not installed";
	DavServer server(DavServer::Kind::kRadicale);
	std::string problem;
	ASSERT_TRUE(server.Start(&problem)) << problem;
	SyncHome home("secret");
	// No password command: the Secret Service is asked.
	home.Configure(server.Book(), "", "", "user = " + server.User() + "\n");
	// Stored under the same book URL and user that the configuration names, because a lookup has
	// to match both.
	ASSERT_EQ(
	    PasswordSource::StoreSecret(server.Book(), server.User(), DavServer::kPassword, &problem),
	    PasswordSource::Stored::kYes)
	    << problem;
	home.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kept\r\nFN:Kept Secret\r\nEND:VCARD\r\n");
	// The one card added above is checked from both ends: the program reports one sent, and the
	// server holds one.
	EXPECT_NE(home.Sync().out.find("sync: 1 sent"), std::string::npos);
	EXPECT_EQ(server.Cards().size(), 1u);
}

// Stands outside the fixture because it needs a bus without a keyring. That bus's address goes
// only into the environment of the program it runs, so the session bus address of this process
// stays as it was.
TEST(NoSecretServiceTest, SyncSaysSoAndSuggestsAPasswordCommand)
{
	if (!SecretService::Installed())
		GTEST_SKIP() << "dbus-daemon is not installed";
	TestReaper reaper { 60 };
	SecretService bare(SecretService::Keyring::kNone);
	std::string problem;
	ASSERT_TRUE(bare.Start(&problem)) << problem;
	SyncHome home("nosecret");
	// The test starts no server for this address; the errors it looks for concern the password
	// alone.
	home.Configure("http://127.0.0.1:9/book/", "", "", "user = alice\n");
	ChildResult result = home.Run({ "--sync" }, { "DBUS_SESSION_BUS_ADDRESS=" + bare.Address() });
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.errors.find("no Secret Service is running"), std::string::npos)
	    << result.errors;
	EXPECT_NE(result.errors.find("password command"), std::string::npos) << result.errors;
}

} // namespace
