// Field assignments from command-line words.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "base/PersonFields.h"

namespace {

// Checks how command-line words become field assignments, first one word at a time through
// ParseWord, then a whole argument array through Assignments. A word assigns when it starts with a
// field's exact, case-sensitive name and has a blank somewhere after it; the value is what follows
// the first blank, further blanks included. Assignments collects the words after the first into
// one list, and an empty list means that no window is asked for.
TEST(CommandLineTest, WordsAssignFieldsByTheirStart)
{
	const struct {
		const char* word;
		int32 index; // -1: the word assigns nothing
		const char* value;
	} cases[] = {
		{ "META:name Alice Smith", kFieldName, "Alice Smith" },
		{ "META:nickname Al", kFieldNickname, "Al" },
		{ "META:named Bob", kFieldName, "Bob" },
		{ "META:stateline NY", kFieldState, "NY" },
		{ "META:address 1 Main Street", kFieldAddress, "1 Main Street" },
		{ "META:city  Paris", kFieldCity, " Paris" },
		{ "META:zip ", kFieldZip, "" },
		{ "META:country France", kFieldCountry, "France" },
		{ "META:hphone 555", kFieldHomePhone, "555" },
		{ "META:wphone 556", kFieldWorkPhone, "556" },
		{ "META:fax 557", kFieldFax, "557" },
		{ "META:email a@b.c", kFieldEmail, "a@b.c" },
		{ "META:url http://x", kFieldUrl, "http://x" },
		{ "META:group Friends,Work", kFieldGroup, "Friends,Work" },
		{ "META:company Be Inc.", kFieldCompany, "Be Inc." },
		{ "META:name\tTab", -1, nullptr },
		{ "META:name", -1, nullptr },
		{ "meta:name lower", -1, nullptr },
		{ "META:nam Short", -1, nullptr },
		{ " META:name Leading", -1, nullptr },
		{ "/home/user/people/Alice", -1, nullptr },
		{ "", -1, nullptr },
		{ nullptr, -1, nullptr },
	};
	for (const auto& row : cases) {
		const char* shown = row.word != nullptr ? row.word : "(null)";
		FieldAssignment assignment;
		bool assigns = CommandLine::ParseWord(row.word, &assignment);
		EXPECT_EQ(assigns, row.index >= 0) << shown;
		// Rows that assign nothing carry index -1 and a null value, so there is nothing to compare
		// once ParseWord has returned false.
		if (!assigns)
			continue;
		EXPECT_EQ(assignment.index, row.index) << shown;
		EXPECT_EQ(assignment.value, row.value) << shown;
	}
}

TEST(CommandLineTest, OneCallGivesOneSetOfFieldsForOneWindow)
{
	// The first entry would parse as a name, so it shows that the program's path is skipped. The
	// later name replaces "First" but keeps its place ahead of the email. The count of 7 takes in
	// the closing nullptr, which must be passed over like a word that assigns nothing.
	const char* argv[] = {
		"META:name Program path is never read",
		"META:name First",
		"some/file",
		"META:email e@x",
		"META:name Second",
		"META:group",
		nullptr,
	};
	std::vector<FieldAssignment> assignments = CommandLine::Assignments(7, argv);
	std::vector<FieldAssignment> expected = { { kFieldName, "Second" }, { kFieldEmail, "e@x" } };
	EXPECT_EQ(assignments, expected);
}

TEST(CommandLineTest, NoMatchingWordMeansNoWindow)
{
	const char* paths[] = { "people-zem", "/tmp/a", "--help", "META:name" };
	// "META:name" has no blank after it and so assigns nothing. A count of 1 leaves only the
	// program's path, and a count of 0 comes with no array to read.
	EXPECT_TRUE(CommandLine::Assignments(4, paths).empty());
	EXPECT_TRUE(CommandLine::Assignments(1, paths).empty());
	EXPECT_TRUE(CommandLine::Assignments(0, nullptr).empty());
}

} // namespace
