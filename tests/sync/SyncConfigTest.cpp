// sync.conf as users write it: settings read with blanks and comments, the
// folder's "~" made the home folder, and each mistake named by its line.
#include "sync/SyncConfig.h"

#include <gtest/gtest.h>

#include "common/ScratchHome.h"

namespace {

TEST(SyncConfigTest, ReadsTheSettingsUsersWrite)
{
	// Must stand before Parse, which turns "~" into the home folder of that moment.
	ScratchHome home;
	SyncConfig config;
	std::string problem;
	// Blanks around "=" and at the line's end, none at all, an empty line and a "\r\n" ending must
	// all read alike. The "\r" has to go before the number is read, as "5s" is refused for its
	// tail.
	ASSERT_TRUE(config.Parse("# CardDAV\n  url = https://dav.example.org/alice/contacts/  \n"
	                         "user=alice\npassword-command = pass show carddav\n\n"
	                         "folder = ~/people\nca-file = /etc/ssl/my.pem\ninsecure = true\n"
	                         "timeout = 5\r\n",
	    &problem))
	    << problem;
	EXPECT_EQ(config.url, "https://dav.example.org/alice/contacts/");
	EXPECT_EQ(config.user, "alice");
	EXPECT_EQ(config.passwordCommand, "pass show carddav");
	EXPECT_EQ(config.folder, home.Home() + "/people");
	EXPECT_EQ(config.caFile, "/etc/ssl/my.pem");
	EXPECT_TRUE(config.insecure);
	EXPECT_EQ(config.timeoutSeconds, 5);
}

TEST(SyncConfigTest, DefaultsAndTextReadBack)
{
	ScratchHome home;
	SyncConfig config;
	std::string problem;
	ASSERT_TRUE(config.Parse("url = https://h/\n", &problem)) << problem;
	// No folder line was given, so this is the default, with its "~" already replaced.
	EXPECT_EQ(config.folder, home.Home() + "/people");
	EXPECT_FALSE(config.insecure);
	EXPECT_EQ(config.timeoutSeconds, 30);
	config.user = "bo";
	config.passwordCommand = "secret-tool lookup x y";
	SyncConfig again;
	ASSERT_TRUE(again.Parse(config.Text(), &problem)) << problem;
	// Comparing the two texts covers whatever Text() writes, also settings that have no check of
	// their own here.
	EXPECT_EQ(again.Text(), config.Text());
	EXPECT_EQ(again.user, "bo");
}

TEST(SyncConfigTest, NamesEachMistake)
{
	struct Case {
		const char* text;
		const char* reason;
	} cases[] = {
		{ "", "no url" },
		{ "user = a\n", "no url" },
		{ "url = https://h/\nuser alice\n", "line 2: no \"=\"" },
		{ "url = https://h/\npasword = x\n", "line 2: unknown setting \"pasword\"" },
		{ "url = https://h/\ninsecure = yes\n", "insecure must be true or false" },
		{ "url = https://h/\ntimeout = 0\n", "timeout must be" },
		{ "url = https://h/\ntimeout = 5s\n", "timeout must be" },
	};
	for (const Case& row : cases) {
		SyncConfig config;
		std::string problem;
		EXPECT_FALSE(config.Parse(row.text, &problem)) << row.text;
		EXPECT_NE(problem.find(row.reason), std::string::npos) << row.text << ": " << problem;
	}
}

} // namespace
