// The command line's options by GNU conventions, and what they print.
#include "app/ProgramOptions.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Request = ProgramOptions::Request;

// The words come without the program's name, which is added here at index 0. They are taken by
// value, so the insertion leaves the caller's own list as it was.
Request
Parse(std::vector<const char*> words, std::string* unknown = nullptr)
{
	// This comes before size() and data() are read, since it changes the count and may move the
	// storage: { "--help" } is passed on as two words.
	words.insert(words.begin(), "people-zem");
	return ProgramOptions::Parse(int(words.size()), words.data(), unknown);
}

TEST(ProgramOptionsTest, EachCommandLineAsksForItsRequest)
{
	// A row whose unknown is "" expects the string to stay empty, so a request that succeeds must
	// not leave an option's name behind.
	const struct {
		std::vector<const char*> words;
		Request request;
		const char* unknown;
	} cases[] = {
		{ {}, Request::kRun, "" },
		{ { "META:name Ada", "/home/ada/people/Bob" }, Request::kRun, "" },
		{ { "-" }, Request::kRun, "" },
		{ { "--help" }, Request::kHelp, "" },
		{ { "file", "--help" }, Request::kHelp, "" },
		{ { "--version" }, Request::kVersion, "" },
		{ { "--version", "--help" }, Request::kHelp, "" },
		{ { "--import", "cards.vcf" }, Request::kVCard, "" },
		{ { "--export", "-", "--vcard-version", "3.0" }, Request::kVCard, "" },
		{ { "--sync" }, Request::kSync, "" },
		{ { "--sync", "--bogus" }, Request::kUnknownOption, "--bogus" },
		{ { "--find" }, Request::kRun, "" },
		{ { "--list" }, Request::kFind, "" },
		{ { "--list", "jose" }, Request::kFind, "" },
		{ { "--mutt-query", "ada" }, Request::kFind, "" },
		// The queries check their own words, as the vCard commands do.
		{ { "--list", "--frobnicate" }, Request::kFind, "" },
		{ { "--bogus" }, Request::kUnknownOption, "--bogus" },
		{ { "-x" }, Request::kUnknownOption, "-x" },
		{ { "--helpme" }, Request::kUnknownOption, "--helpme" },
		{ { "-h" }, Request::kUnknownOption, "-h" },
		// Help wins over the rest; the first wrong option is the one named.
		{ { "--bogus", "--help" }, Request::kHelp, "" },
		{ { "--bogus", "-y" }, Request::kUnknownOption, "--bogus" },
		// The vCard commands check their own words.
		{ { "--import", "a.vcf", "--frobnicate" }, Request::kVCard, "" },
		// After "--" every word is a file or a field.
		{ { "--", "--bogus", "-x" }, Request::kRun, "" },
		{ { "--", "--help" }, Request::kRun, "" },
	};
	for (const auto& c : cases) {
		std::string words;
		for (const char* word : c.words)
			words += std::string(" ") + word;
		// A fresh string for each row, so that a name left by one row cannot satisfy the check of
		// the next.
		std::string unknown;
		EXPECT_EQ(Parse(c.words, &unknown), c.request) << "people-zem" << words;
		EXPECT_EQ(unknown, c.unknown) << "people-zem" << words;
	}
}

TEST(ProgramOptionsTest, TheFirstEndOfOptionsIsDroppedAndLaterWordsStay)
{
	// Six words go in and five come out. The count passed to Words() is written by hand and has to
	// follow the array when a word is added.
	const char* argv[] = { "people-zem", "a", "--", "-x", "--", "META:name B" };
	EXPECT_EQ(ProgramOptions::Words(6, argv),
	    (std::vector<std::string> { "people-zem", "a", "-x", "--", "META:name B" }));
}

TEST(ProgramOptionsTest, HelpNamesOptionsFilesEnvironmentAndWhereToReportBugs)
{
	std::string help = ProgramOptions::HelpText();
	for (const char* part : { "Usage: people-zem", "--help", "--version", "--import", "--export",
	         "People.zem_settings", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "DESKTOP_STARTUP_ID",
	         "Exit status", "Report bugs" })
		EXPECT_NE(help.find(part), std::string::npos) << part;
	// The length of a line is counted in bytes without its newline. A last line that lacks a
	// newline would not be measured, as the loop ends when no further one is found.
	for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
	     start = end + 1)
		EXPECT_LE(end - start, 90u) << help.substr(start, end - start);
}

TEST(ProgramOptionsTest, VersionGivesNameVersionCopyrightAndLicence)
{
	std::string version = ProgramOptions::VersionText();
	// rfind() with position 0 can match at the start alone, so this is a test for a prefix. The
	// newline in the expected text makes the version the end of the first line.
	EXPECT_EQ(version.rfind(std::string("people-zem (People.zem) ") + ZEM_VERSION + "\n", 0), 0u)
	    << version;
	EXPECT_NE(version.find("Copyright (C)"), std::string::npos);
	EXPECT_NE(version.find("License MIT"), std::string::npos);
}

TEST(ProgramOptionsTest, AnUnknownOptionIsOneLineNamingIt)
{
	std::string line = ProgramOptions::UnknownOptionLine("--bogus");
	EXPECT_NE(line.find("'--bogus'"), std::string::npos);
	// The first newline has to be the last character, which allows one line and no more. On an
	// empty string both sides would be npos, but the check above fails for that case.
	EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

TEST(ProgramOptionsTest, AWriteErrorIsReportedAsAFailure)
{
	// On /dev/full the open succeeds and writes fail for want of space. Text may wait in the stdio
	// buffer, so Print() can notice this only if the bytes are pushed out before it answers.
	FILE* full = std::fopen("/dev/full", "w");
	ASSERT_NE(full, nullptr);
	EXPECT_FALSE(ProgramOptions::Print(full, ProgramOptions::HelpText()));
	std::fclose(full);
	// The counterpart: the same text to a device that accepts it must give true, or a Print() that
	// returns false for everything would pass.
	FILE* null = std::fopen("/dev/null", "w");
	ASSERT_NE(null, nullptr);
	EXPECT_TRUE(ProgramOptions::Print(null, ProgramOptions::HelpText()));
	std::fclose(null);
}

} // namespace
