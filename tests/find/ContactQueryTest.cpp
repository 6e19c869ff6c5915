/*
 * Checks that a one-time query gives the same answer as the list. The same records, lost files and
 * filter go through a ContactList and through ContactQuery::Matching, and the paths are compared
 * in order. A second test looks at the contact itself, whose fields, groups and sort key must be
 * filled in.
 */
#include "find/ContactQuery.h"

#include <gtest/gtest.h>

#include "find/ContactCollator.h"
#include "find/ContactFilter.h"
#include "find/ContactIndex.h"
#include "find/ContactList.h"

namespace {

IndexedFile
MakeFile(const std::string& path, const std::string& name, const std::string& email,
    const std::string& group)
{
	IndexRecord record;
	record.changed = 1;
	record.values.resize(ContactIndex::Attributes().size());
	// An empty name leaves the slot without even a NUL, while an empty email is stored as a lone
	// NUL, so both forms of a missing value occur.
	if (!name.empty())
		record.values[ContactIndex::FieldSlot(kFieldName)] = name + '\0';
	record.values[ContactIndex::FieldSlot(kFieldEmail)] = email + '\0';
	if (!group.empty())
		record.values[ContactIndex::FieldSlot(kFieldGroup)] = group + '\0';
	return { path, record };
}

// Only the path and the loss are set, so the file name is all the text such a contact has.
Contact
Lost(const std::string& path, ContactLoss loss)
{
	Contact contact;
	contact.path = path;
	contact.loss = loss;
	return contact;
}

std::vector<std::string>
Paths(const std::vector<Contact>& contacts)
{
	std::vector<std::string> paths;
	for (const Contact& contact : contacts)
		paths.push_back(contact.path);
	return paths;
}

// A query answers what the window's list shows for the same filter: the
// same contacts, the same order, a lost file in place of its record.
TEST(ContactQueryTest, AnswersWhatTheListShows)
{
	// The input is out of order on purpose: kim2 stands before kim1 though they tie on the name,
	// Anton has only a file name to sort by, and copy is both indexed and lost.
	std::vector<IndexedFile> files = { MakeFile("/h/p/zoe", "Zoë Adams", "zoe@example.org", "Work"),
		MakeFile("/h/p/jose", "José Núñez", "jose@example.org", "Friends, Work"),
		MakeFile("/h/p/anna", "anna", "", "Friends"), MakeFile("/h/p/Anton", "", "a@b.c", ""),
		MakeFile("/h/p/kim2", "Kim", "kim@two", "Club"),
		MakeFile("/h/p/kim1", "Kim", "kim@one", "Club"),
		MakeFile("/h/p/copy", "Copy Held", "copy@example.org", "Work") };
	std::vector<Contact> lost = { Lost("/h/p/copy", ContactLoss::kMissingCompanion),
		Lost("/h/p/bare", ContactLoss::kNoFields) };
	struct Case {
		const char* text;
		const char* group;
	};
	// The filters cover no text, words split by a comma, a group name typed as text, lost files
	// found by file name, no match, and text together with a group.
	for (const Case& row : std::initializer_list<Case> { { "", "" }, { "jose", "" }, { "WORK", "" },
	         { "kim", "" }, { "example, org", "" }, { "an", "" }, { "copy", "" }, { "bare", "" },
	         { "nobody", "" }, { "", "Friends" }, { "o", "Work" } }) {
		ContactFilter filter(row.text, row.group);
		ContactList list("en_US");
		list.Update(files);
		list.SetLost(lost);
		std::vector<std::string> shown;
		// The list answers with row positions, which are turned into paths so that both sides can
		// be compared.
		for (size_t at : list.Matching(filter))
			shown.push_back(list.Contacts()[at].path);
		ContactCollator collator("en_US");
		std::vector<Contact> answer = ContactQuery::Matching(files, lost, filter, collator);
		EXPECT_EQ(Paths(answer), shown) << "text '" << row.text << "', group '" << row.group << "'";
	}
}

TEST(ContactQueryTest, MatchesAreWholeContacts)
{
	ContactCollator collator("en_US");
	std::vector<Contact> answer = ContactQuery::Matching(
	    { MakeFile("/h/jose", "José", "jose@example.org", "Friends, Work") }, {},
	    ContactFilter("JOSE"), collator);
	ASSERT_EQ(answer.size(), 1u);
	EXPECT_EQ(answer[0].Field(kFieldEmail), "jose@example.org");
	EXPECT_EQ(answer[0].groups, (std::vector<std::string> { "Friends", "Work" }));
	// The key must come from the collator passed in, or the contact would not sort with others
	// made by it.
	EXPECT_EQ(answer[0].sortKey, collator.SortKey("José"));
}

} // namespace
