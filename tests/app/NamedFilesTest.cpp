// Files named on the command line that cannot be Person files are refused
// with a line each before anything starts.
#include "app/NamedFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ScratchFolder.h"

namespace {

// Checks which paths named on the command line are refused and what is left of the words
// afterwards. The fixture fills a scratch folder with one path of each kind; Refusal gives the
// reason for a single path, empty when it can be opened, and Keep applies such reasons to a whole
// command line. Keep returns the words that stay, adds a line for each refused file and reports
// whether nothing was left to open.
class NamedFilesTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.Path().empty());
		fFile = fFolder.MakeFile("Ada");
		fSubfolder = fFolder.MakeFolder("people");
		// Opening a FIFO for reading normally waits for a writer, and none comes here.
		ASSERT_EQ(mkfifo((fFolder / "pipe").c_str(), 0600), 0);
		// The two links point at each other, so resolving either one ends in ELOOP. Link targets
		// are relative to the folder that holds the link.
		ASSERT_EQ(symlink("loop-b", (fFolder / "loop-a").c_str()), 0);
		ASSERT_EQ(symlink("loop-a", (fFolder / "loop-b").c_str()), 0);
		ASSERT_EQ(symlink("Ada", (fFolder / "link-to-ada").c_str()), 0);
		ASSERT_EQ(symlink("gone", (fFolder / "dangling").c_str()), 0);
	}

	ScratchFolder fFolder { "named-files" };
	std::string fFile;
	std::string fSubfolder;
};

TEST_F(NamedFilesTest, EachKindOfPathGetsItsReason)
{
	// Links are judged by what they lead to: the one to Ada is accepted, the dangling one gets the
	// text of a missing file. The path below Ada goes through a regular file, hence "Not a
	// directory".
	const struct {
		std::string path;
		const char* reason; // empty: it can be opened
	} cases[] = {
		{ fFile, "" },
		{ fFolder / "link-to-ada", "" },
		{ fFolder / "missing", "No such file or directory" },
		{ fFolder / "dangling", "No such file or directory" },
		{ fSubfolder, "is a folder, not a Person file" },
		{ fFolder / "pipe", "is a FIFO, not a Person file" },
		{ fFolder / "loop-a", "Too many levels of symbolic links" },
		{ "/dev/null", "is a special file, not a Person file" },
		{ fFile + "/below", "Not a directory" },
		{ "", "No such file or directory" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(NamedFiles::Refusal(c.path), c.reason) << c.path;
}

TEST_F(NamedFilesTest, RefusedFilesAreLeftOutWithALineEachAndFieldsStay)
{
	std::vector<std::string> lines;
	// Starts as true, so the check below holds only if Keep writes false.
	bool allRefused = true;
	std::string missing = fFolder / "missing";
	std::vector<std::string> kept = NamedFiles::Keep(
	    { "people-zem", missing, "META:name Ada", fFile, fSubfolder }, &lines, &allRefused);
	EXPECT_EQ(kept, (std::vector<std::string> { "people-zem", "META:name Ada", fFile }));
	EXPECT_EQ(lines,
	    (std::vector<std::string> { "people-zem: '" + missing + "': No such file or directory",
	        "people-zem: '" + fSubfolder + "': is a folder, not a Person file" }));
	EXPECT_FALSE(allRefused);
}

TEST_F(NamedFilesTest, OnlyACommandLineOfRefusedFilesOpensNothing)
{
	const struct {
		std::vector<std::string> words;
		bool allRefused;
	} cases[] = {
		{ { "people-zem" }, false },
		{ { "people-zem", fFolder / "pipe" }, true },
		{ { "people-zem", fFolder / "pipe", fSubfolder }, true },
		{ { "people-zem", fFolder / "pipe", "META:name Ada" }, false },
		{ { "people-zem", fFolder / "pipe", fFile }, false },
	};
	for (const auto& c : cases) {
		// Starts as the opposite of what the row expects, so a Keep that leaves it alone fails.
		// With the program's name alone nothing was refused, so the answer is false.
		bool allRefused = !c.allRefused;
		NamedFiles::Keep(c.words, nullptr, &allRefused);
		EXPECT_EQ(allRefused, c.allRefused) << c.words.back();
	}
}

} // namespace
