/*
 * Checks the text printed for query results. A contact becomes one tab-separated list line, or one
 * line per email address in the form for mutt, under a header with the count. The tests vary one
 * sample contact to reach the fallbacks and the cleaning of values.
 */
#include "find/QueryFormat.h"

#include <gtest/gtest.h>

#include "find/Contact.h"

namespace {

Contact
Jane()
{
	Contact contact;
	contact.path = "/home/u/people/Jane Doe";
	contact.fields[kFieldName] = "Jane Doe";
	contact.fields[kFieldEmail] = "jane@example.org";
	// Only a work phone is set, so it is used until a test adds a home phone.
	contact.fields[kFieldWorkPhone] = "+1 555 0100";
	contact.fields[kFieldGroup] = "Friends,Work";
	return contact;
}

TEST(QueryFormatTest, ListLine)
{
	EXPECT_EQ(QueryFormat::ListLine(Jane()),
	    "Jane Doe\tjane@example.org\t+1 555 0100\tFriends,Work\t/home/u/people/Jane Doe\n");
}

TEST(QueryFormatTest, ListLineTakesTheHomePhoneFirstAndTheFileNameForNoName)
{
	Contact contact = Jane();
	// With the name cleared, the last part of the path is shown, which is also "Jane Doe".
	contact.fields[kFieldName].clear();
	contact.fields[kFieldHomePhone] = "111";
	EXPECT_EQ(QueryFormat::ListLine(contact),
	    "Jane Doe\tjane@example.org\t111\tFriends,Work\t/home/u/people/Jane Doe\n");
}

TEST(QueryFormatTest, TabsAndLineBreaksInValuesBecomeBlanks)
{
	Contact contact = Jane();
	contact.fields[kFieldName] = "Jane\tDoe\nEvil";
	// Each character is replaced on its own, so "\r\n" leaves two blanks. A tab or break kept in a
	// value would add a column or a line.
	contact.fields[kFieldGroup] = "a\r\nb";
	EXPECT_EQ(QueryFormat::ListLine(contact),
	    "Jane Doe Evil\tjane@example.org\t+1 555 0100\ta  b\t/home/u/people/Jane Doe\n");
}

TEST(QueryFormatTest, MuttLinesOnePerAddress)
{
	Contact contact = Jane();
	EXPECT_EQ(QueryFormat::MuttLines(contact),
	    (std::vector<std::string> { "jane@example.org\tJane Doe\tFriends,Work\n" }));
	// The addresses are split at the comma and lose the blank around them, and each line repeats
	// the name and groups. No address means no line.
	contact.fields[kFieldEmail] = "jane@example.org, j.doe@work.example";
	EXPECT_EQ(QueryFormat::MuttLines(contact),
	    (std::vector<std::string> { "jane@example.org\tJane Doe\tFriends,Work\n",
	        "j.doe@work.example\tJane Doe\tFriends,Work\n" }));
	contact.fields[kFieldEmail].clear();
	EXPECT_TRUE(QueryFormat::MuttLines(contact).empty());
}

TEST(QueryFormatTest, MuttHeader)
{
	EXPECT_EQ(QueryFormat::MuttHeader(1), "people-zem: 1 address found\n");
	EXPECT_EQ(QueryFormat::MuttHeader(3), "people-zem: 3 addresses found\n");
}

} // namespace
