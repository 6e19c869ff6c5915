// The password command is split into words as the user wrote them and run
// without a shell: nothing in it is expanded, its first line is the
// password, and a failing, silent or missing command is named without
// the password.
#include "sync/PasswordSource.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordSourceTest, SplitsWordsAsWritten)
{
	struct Case {
		const char* line;
		std::vector<std::string> words;
		bool ok;
	} cases[] = {
		{ "pass show carddav", { "pass", "show", "carddav" }, true },
		{ "  spaced\tout  ", { "spaced", "out" }, true },
		{ "echo 'two words' \"and more\"", { "echo", "two words", "and more" }, true },
		{ "echo ''", { "echo", "" }, true },
		{ "echo a'b'c", { "echo", "abc" }, true },
		{ "echo 'open", { "echo", "open" }, false },
		{ "", {}, true },
	};
	for (const Case& row : cases) {
		std::vector<std::string> words;
		EXPECT_EQ(PasswordSource::SplitWords(row.line, &words), row.ok) << row.line;
		EXPECT_EQ(words, row.words) << row.line;
	}
}

TEST(PasswordSourceTest, TheFirstLineIsThePasswordAndNothingIsExpanded)
{
	std::string password, problem;
	ASSERT_TRUE(PasswordSource::RunCommand("printf 'one\\ntwo'", &password, &problem)) << problem;
	EXPECT_EQ(password, "one");
	ASSERT_TRUE(PasswordSource::RunCommand("echo $HOME;id `id` *", &password, &problem)) << problem;
	EXPECT_EQ(password, "$HOME;id `id` *");
}

TEST(PasswordSourceTest, FailuresAreNamedWithoutThePassword)
{
	struct Case {
		const char* command;
		const char* reason;
	} cases[] = {
		{ "false", "failed" },
		{ "sh -c 'echo hunter2; exit 3'", "failed" },
		{ "true", "empty password" },
		{ "/nonexistent/pass show", "cannot run the password command" },
		{ "", "empty" },
		{ "echo 'open", "unclosed quote" },
	};
	for (const Case& row : cases) {
		std::string password, problem;
		EXPECT_FALSE(PasswordSource::RunCommand(row.command, &password, &problem)) << row.command;
		EXPECT_NE(problem.find(row.reason), std::string::npos) << row.command << ": " << problem;
		EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
	}
}

} // namespace
