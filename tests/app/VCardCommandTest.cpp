// people-zem --import and --export run as users run them, without a
// display: one line per card, the exit status, standard input and output,
// a folder of one .vcf per contact, and words it does not understand.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

#include "kit/storage/StorageTestSupport.h"

using namespace storage_test;

namespace {

// The status stays -1 when the shell could not be started, and is -1 too when the command did not
// exit normally, so it cannot be mistaken for an exit status of 0 to 255.
struct Result {
	int status = -1;
	std::string out;
};

// Makes one shell word of any text without a NUL. Nothing is special between single quotes but the
// quote itself, so that one closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string
Quote(const std::string& word)
{
	std::string quoted = "'";
	for (char c : word)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file; tests that care
// about the difference ask exists().
std::string
Slurp(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

void
Spit(const std::string& path, const std::string& bytes)
{
	// The stream is a temporary, closed at the end of this statement, so the bytes are in the file
	// before a command started next reads it.
	std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets its own folder with a home inside it, so the contacts of the user who runs the
// tests stay out of play. The home is just a path at first: tests that need the folder there
// create it.
class VCardCommandTest : public ::testing::Test {
protected:
	// Runs people-zem with the words; stdin from a file when given.
	Result Run(const std::vector<std::string>& words, const std::string& input = "")
	{
		// The cd lets tests name files such as two.vcf by short relative words, and the messages
		// they compare then show those words. The timeout ends a command that hangs, which gives a
		// status the tests do not expect.
		std::string command = "cd " + Quote(fFolder.Path()) + " && env -u DISPLAY HOME="
		    + Quote(fHome) + " timeout 60 " + Quote(std::string(ZEM_BINARY_DIR) + "/people-zem");
		for (const std::string& word : words)
			command += " " + Quote(word);
		// Without a file the input is /dev/null, so a command that reads it meets the end at once
		// instead of waiting on the terminal of the test run.
		command += input.empty() ? " </dev/null" : " <" + Quote(input);
		// The shell empties this file at each run, so Errors() tells of the latest Run() and has
		// to be read before the next one.
		command += " 2>" + Quote(fFolder / "stderr");
		Result result;
		FILE* pipe = popen(command.c_str(), "r");
		if (pipe == nullptr)
			return result;
		char buffer[4096];
		size_t read;
		// The pipe is read to its end before pclose(): a command with more output than the pipe
		// holds would otherwise not get to finish writing. Appending by count keeps NUL bytes too.
		while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			result.out.append(buffer, read);
		int status = pclose(pipe);
		// pclose() gives a wait status, not the exit status itself, so it has to be unpacked.
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		return result;
	}

	std::string Errors() { return Slurp(fFolder / "stderr"); }

	// The order of these members matters: fHome is built from fFolder and fPeople from fHome, and
	// members are initialised in the order they are declared.
	TempFolder fFolder;
	std::string fHome = fFolder / "home";
	std::string fPeople = fHome + "/people";
	const std::string fTwo = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nUID:ann\r\n"
	                         "TEL;TYPE=home:1\r\nEND:VCARD\r\n"
	                         "BEGIN:VCARD\nVERSION:4.0\nFN:Bo\nNOTE:x\nEND:VCARD\n";
};

TEST_F(VCardCommandTest, ImportSaysWhatBecameOfEachCard)
{
	std::filesystem::create_directories(fHome);
	Spit(fFolder / "two.vcf", fTwo);
	Result result = Run({ "--import", "two.vcf" });
	EXPECT_EQ(result.status, 0) << result.out << Errors();
	// The whole output is compared, so an extra line fails as well. The test made the home but not
	// the people folder in it; the import has to do that.
	EXPECT_EQ(result.out,
	    "two.vcf:1: created \"Ann Lee\" in " + fPeople + "/Ann Lee\n"
	        + "two.vcf:7: created \"Bo\" in " + fPeople + "/Bo\n"
	        + "2 created, 0 updated, 0 unchanged, 0 skipped\n");
	EXPECT_TRUE(std::filesystem::exists(fPeople + "/Ann Lee"));

	// The same cards again, from standard input: nothing changes.
	result = Run({ "--import", "-" }, fFolder / "two.vcf");
	EXPECT_EQ(result.status, 0) << Errors();
	EXPECT_NE(result.out.find("(standard input):1: unchanged \"Ann Lee\""), std::string::npos)
	    << result.out;
	// Both cards count as unchanged, also Bo's, which carries no UID to be recognised by.
	EXPECT_NE(result.out.find("0 created, 0 updated, 2 unchanged, 0 skipped"), std::string::npos)
	    << result.out;
}

TEST_F(VCardCommandTest, ASkippedCardOrAMissingFileFails)
{
	Spit(fFolder / "bad.vcf",
	    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nnonsense\r\nEND:VCARD\r\n"
	    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:B\r\nEND:VCARD\r\n");
	Result result = Run({ "--import", "bad.vcf", "missing.vcf" });
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(
	    result.out.find("bad.vcf:4: skipped: no ':' after the name of nonsense"), std::string::npos)
	    << result.out;
	EXPECT_NE(result.out.find("bad.vcf:6: created \"B\""), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("missing.vcf: cannot be read"), std::string::npos) << result.out;
	EXPECT_FALSE(std::filesystem::exists(fPeople + "/A"));
}

TEST_F(VCardCommandTest, ExportToAFileStandardOutputOrAFolder)
{
	std::filesystem::create_directories(fHome);
	Spit(fFolder / "two.vcf", fTwo);
	ASSERT_EQ(Run({ "--import", "two.vcf" }).status, 0);

	Result out = Run({ "--export", "-" });
	EXPECT_EQ(out.status, 0) << Errors();
	// Position 0 means the output begins with the card and no other text precedes it. Ann came in
	// as 3.0 and leaves as 4.0, since no version was asked for.
	EXPECT_EQ(out.out.find("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ann\r\nFN:Ann Lee\r\n"), 0u)
	    << out.out;
	// Bo's lines came in with a bare LF and must go out with CRLF.
	EXPECT_NE(out.out.find("\r\nFN:Bo\r\nNOTE:x\r\n"), std::string::npos) << out.out;

	EXPECT_EQ(Run({ "--export", "all.vcf", "--vcard-version", "3.0" }).status, 0) << Errors();
	std::string all = Slurp(fFolder / "all.vcf");
	EXPECT_EQ(all.find("BEGIN:VCARD\r\nVERSION:3.0\r\n"), 0u) << all;
	EXPECT_NE(all.find("\r\nUID:ann\r\n"), std::string::npos);

	// The folder exists before the export, so the same kind of word that named a file above now
	// means one file per contact. Naming Bo's file leaves Ann out.
	std::filesystem::create_directories(fFolder / "cards");
	EXPECT_EQ(Run({ "--export", "cards", fPeople + "/Bo" }).status, 0) << Errors();
	EXPECT_TRUE(std::filesystem::exists(fFolder / "cards/Bo.vcf"));
	EXPECT_FALSE(std::filesystem::exists(fFolder / "cards/Ann Lee.vcf"));

	// The exported file imports back without a change.
	Result again = Run({ "--import", "all.vcf" });
	EXPECT_EQ(again.status, 0);
	EXPECT_NE(again.out.find("0 created"), std::string::npos) << again.out;
}

TEST_F(VCardCommandTest, AContactWithoutUidKeepsTheOneItsFirstExportGave)
{
	std::filesystem::create_directories(fPeople);
	std::string jane = fFolder.MakeFile("home/people/Jane");
	// The length is given because the value includes its closing NUL; built from the literal
	// alone, the string would stop before it.
	ASSERT_TRUE(SetRawXattr(jane, "user.META:name", std::string("Jane\0", 5)));
	ASSERT_TRUE(SetRawXattr(jane, "user.mime_type", "application/x-person"));
	Result first = Run({ "--export", "-" });
	ASSERT_EQ(first.status, 0) << Errors();
	size_t at = first.out.find("UID:");
	ASSERT_NE(at, std::string::npos) << first.out;
	// This keeps the "UID:" in front, so the stored attribute is compared from the fifth character
	// on, while the second export is searched for the whole piece.
	std::string uid = first.out.substr(at, first.out.find("\r\n", at) - at);
	EXPECT_EQ(RawXattr(jane, "user.VCARD:uid"), uid.substr(4));
	EXPECT_NE(Run({ "--export", "-", jane }).out.find(uid), std::string::npos);
}

TEST_F(VCardCommandTest, WordsItDoesNotUnderstand)
{
	const std::vector<std::vector<std::string>> cases = {
		{ "--import" },
		{ "--export" },
		{ "--export", "-", "--vcard-version", "2.1" },
		{ "--import", "a.vcf", "--export", "-" },
		{ "--import", "a.vcf", "--frobnicate" },
	};
	for (const auto& words : cases) {
		Result result = Run(words);
		// Wrong words give 2, apart from the 1 that a skipped card or an unreadable file gives.
		EXPECT_EQ(result.status, 2) << words.back();
		EXPECT_NE(Errors().find("Usage: people-zem --import"), std::string::npos) << words.back();
	}
}

} // namespace
