/*
 * Checks text folding and contact matching against expected results. MakeContact() fills a
 * contact's fields and runs ContactIndex::Prepare over it, and the filter tests then match that
 * prepared contact against filters built from a search text and a group name.
 */
#include "find/ContactFilter.h"

#include <gtest/gtest.h>

#include "find/Contact.h"
#include "find/ContactCollator.h"
#include "find/ContactIndex.h"
#include "find/TextFolding.h"

namespace {

Contact
MakeContact(const std::string& path, const std::string& name, const std::string& email = "",
    const std::string& group = "", const std::string& city = "")
{
	Contact contact;
	contact.path = path;
	contact.fields[kFieldName] = name;
	contact.fields[kFieldEmail] = email;
	contact.fields[kFieldGroup] = group;
	contact.fields[kFieldCity] = city;
	ContactCollator collator("en_US");
	ContactIndex::Prepare(&contact, collator);
	return contact;
}

struct FoldCase {
	const char* text;
	const char* folded;
};

TEST(TextFoldingTest, FoldsCaseAndAccents)
{
	// Folding may change the length, as "ß" becomes "ss", and it keeps letters of other scripts
	// and line breaks.
	const FoldCase cases[] = {
		{ "JOSE", "jose" },
		{ "José", "jose" },
		{ "ÑÚÑEZ", "nunez" },
		{ "Straße", "strasse" },
		{ "Ångström", "angstrom" },
		{ "Ελληνικά", "ελληνικα" },
		{ "", "" },
		{ "a\nb", "a\nb" },
	};
	for (const FoldCase& row : cases)
		EXPECT_EQ(TextFolding::Fold(row.text), row.folded) << row.text;
}

TEST(TextFoldingTest, BytesThatAreNoUtf8DoNotStopTheFolding)
{
	// The literal is split because \xffC would be read as one hex escape.
	std::string folded = TextFolding::Fold("Ab\xff"
	                                       "C");
	// What becomes of the bad byte is left open; only the text around it is checked.
	EXPECT_EQ(folded.substr(0, 2), "ab");
	EXPECT_EQ(folded.back(), 'c');
}

struct FilterCase {
	const char* text;
	const char* group;
	bool matches;
};

TEST(ContactFilterTest, Table)
{
	Contact jose = MakeContact(
	    "/h/people/jose-file", "José Ñúñez", "jose@example.org", "Friends,Work", "São Paulo");
	// Each word must occur in some field, in any order: "jose, sao" takes one from the name and
	// one from the city. The group must equal one entry of the comma list, case included.
	const FilterCase cases[] = {
		{ "", "", true },
		{ "   ", "", true },
		{ "jose", "", true },
		{ "JOSÉ", "", true },
		{ "nunez jose", "", true },
		{ "jose,nunez", "", true },
		{ "jose, sao", "", true },
		{ "jose  paulo", "", true },
		{ "jose smith", "", false },
		{ "example.org", "", true },
		{ "friends", "", true },
		{ "jose-file", "", true },
		{ "file", "", true },
		// A word never spans two fields.
		{ "nunezjose", "", false },
		{ "orgfriends", "", false },
		{ "", "Work", true },
		{ "jose", "Friends", true },
		{ "", "Family", false },
		// The pop-up names a whole group, not a part of one.
		{ "", "Wor", false },
		{ "", "work", false },
	};
	for (const FilterCase& row : cases) {
		ContactFilter filter(row.text, row.group);
		EXPECT_EQ(filter.Matches(jose), row.matches)
		    << "text \"" << row.text << "\", group \"" << row.group << "\"";
	}
}

TEST(ContactFilterTest, WordsAreFoldedAndSplitAtBlanksAndCommas)
{
	// The comma and the blank after it make one split, with no empty word between.
	ContactFilter filter("Ánna, BERG\tx");
	EXPECT_EQ(filter.Words(), (std::vector<std::string> { "anna", "berg", "x" }));
}

TEST(ContactFilterTest, GroupsWithBlanksAfterCommasAreWholeNames)
{
	// The blank after a comma is not part of the name: this list holds "Book Club" and "Chess", so
	// " Chess" matches neither.
	Contact anna = MakeContact("/h/anna", "Anna", "", "Book Club, Chess");
	EXPECT_TRUE(ContactFilter("", "Chess").Matches(anna));
	EXPECT_TRUE(ContactFilter("", "Book Club").Matches(anna));
	EXPECT_FALSE(ContactFilter("", " Chess").Matches(anna));
}

TEST(ContactFilterTest, AContactWithoutNameIsFoundByItsFileName)
{
	// With an empty name the last part of the path stands in, and it is folded for the search:
	// "muller" finds "Müller copy".
	Contact lost = MakeContact("/h/people/Müller copy", "");
	EXPECT_EQ(lost.DisplayName(), "Müller copy");
	EXPECT_TRUE(ContactFilter("muller").Matches(lost));
}

} // namespace
