/*
 * Checks the sorted contact list built from index records. MakeFile makes the records, Update or
 * UpdateFirst puts them into a ContactList, and Names and Paths read the resulting order back. The
 * tests cover language order, ties, updates, lost files laid over records, and groups. Lists of
 * thousands are compared with contacts made one at a time, and lists sorted only at the top with
 * fully sorted ones.
 */
#include "find/ContactList.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "find/ContactCollator.h"
#include "find/ContactFilter.h"
#include "find/ContactIndex.h"

namespace {

// Builds a record as the index would hold it: one slot per attribute, with NUL-ended values. An
// absent group leaves its slot empty, and changed stands for the file's change time.
IndexedFile
MakeFile(const std::string& path, const std::string& name, const std::string& group = "",
    int64 changed = 1)
{
	IndexRecord record;
	record.changed = changed;
	record.values.resize(ContactIndex::Attributes().size());
	record.values[ContactIndex::FieldSlot(kFieldName)] = name + '\0';
	if (!group.empty())
		record.values[ContactIndex::FieldSlot(kFieldGroup)] = group + '\0';
	return { path, record };
}

std::vector<std::string>
Names(const ContactList& list)
{
	std::vector<std::string> names;
	for (const Contact& contact : list.Contacts())
		names.push_back(contact.DisplayName());
	return names;
}

TEST(ContactListTest, SortsAsTheLanguageDoes)
{
	std::vector<IndexedFile> files = { MakeFile("/h/a", "Zorn"), MakeFile("/h/b", "Öberg"),
		MakeFile("/h/c", "Olsen"), MakeFile("/h/d", "anna"), MakeFile("/h/e", "Anton") };
	// German treats Ö as a kind of O, so Öberg comes before Olsen because b precedes l. Swedish
	// has Ö as a letter of its own after Z, so Öberg moves to the end.
	ContactList german("de_DE.UTF-8");
	german.Update(files);
	EXPECT_EQ(
	    Names(german), (std::vector<std::string> { "anna", "Anton", "Öberg", "Olsen", "Zorn" }));
	ContactList swedish("sv_SE");
	swedish.Update(files);
	EXPECT_EQ(
	    Names(swedish), (std::vector<std::string> { "anna", "Anton", "Olsen", "Zorn", "Öberg" }));
}

TEST(ContactListTest, EqualNamesKeepAFixedOrderByPath)
{
	ContactList list("en_US");
	// The two tie on the name and are given in reverse, so only the path can put /h/1 first.
	list.Update({ MakeFile("/h/2", "Kim"), MakeFile("/h/1", "Kim") });
	ASSERT_EQ(list.Contacts().size(), 2u);
	EXPECT_EQ(list.Contacts()[0].path, "/h/1");
	EXPECT_EQ(list.Contacts()[1].path, "/h/2");
}

TEST(ContactListTest, UpdatesTakeChangesAndDropGoneFiles)
{
	ContactList list("en_US");
	list.Update({ MakeFile("/h/a", "Anna", "", 1), MakeFile("/h/b", "Bert", "", 1) });
	// The later change stamp goes with the new name, and /h/b is missing from this set and must
	// go. The filters below check that the searchable text was renewed along with the shown name.
	list.Update({ MakeFile("/h/a", "Zoe", "", 2) });
	EXPECT_EQ(Names(list), (std::vector<std::string> { "Zoe" }));
	EXPECT_TRUE(list.Matching(ContactFilter("zoe")).size() == 1);
	EXPECT_TRUE(list.Matching(ContactFilter("anna")).empty());
}

TEST(ContactListTest, LostFilesTakeThePlaceOfTheirPath)
{
	ContactList list("en_US");
	list.Update({ MakeFile("/h/people/a", "Anna") });
	Contact lost;
	lost.path = "/h/people/a";
	lost.loss = ContactLoss::kMissingCompanion;
	Contact bare;
	bare.path = "/h/people/copy";
	bare.loss = ContactLoss::kNoFields;
	// The first has the path of an indexed file and replaces its record, while the second has no
	// record and is added. Neither has a name, so the file name is shown instead: "a" and "copy".
	list.SetLost({ lost, bare });
	ASSERT_EQ(list.Contacts().size(), 2u);
	EXPECT_EQ(list.Contacts()[0].DisplayName(), "a");
	EXPECT_EQ(list.Contacts()[0].loss, ContactLoss::kMissingCompanion);
	EXPECT_EQ(list.Contacts()[1].loss, ContactLoss::kNoFields);
	// Mended (the look no longer finds it), the record is back at once.
	list.SetLost({ bare });
	EXPECT_EQ(Names(list), (std::vector<std::string> { "Anna", "copy" }));
	EXPECT_EQ(list.Contacts()[0].loss, ContactLoss::kNone);
	// An update keeps the lost file beside the records.
	list.Update({ MakeFile("/h/people/a", "Anna"), MakeFile("/h/people/b", "Bert") });
	EXPECT_EQ(Names(list), (std::vector<std::string> { "Anna", "Bert", "copy" }));
}

TEST(ContactListTest, GroupsAreDistinctAndSorted)
{
	ContactList list("en_US");
	list.Update({ MakeFile("/h/a", "A", "work,Friends"), MakeFile("/h/b", "B", "Friends, Chess"),
	    MakeFile("/h/c", "C") });
	// Group values are split at commas and stripped of blanks, so "work,Friends" and "Friends,
	// Chess" make three groups, and a contact without one adds nothing.
	EXPECT_EQ(list.Groups(), (std::vector<std::string> { "Chess", "Friends", "work" }));
	// The answer holds positions in the sorted list, not contacts: A is row 0 and B is row 1.
	EXPECT_EQ(list.Matching(ContactFilter("", "Friends")), (std::vector<size_t> { 0, 1 }));
}

// Thousands of new contacts are made on several threads; each must come
// out as one made alone would, in the language's order.
TEST(ContactListTest, ManyContactsComeOutAsIfMadeOneByOne)
{
	const char* names[] = { "Öberg", "Olsen", "anna", "Anton", "Zorn", "Ärger", "Arger", "ZOË" };
	std::vector<IndexedFile> files;
	for (int i = 0; i < 9000; i++) {
		// The name repeats every 8 and the number every 97 files, which gives 776 different names.
		// Among 9000 files each occurs at least eleven times, so ties by path are tested too.
		std::string name = std::string(names[i % 8]) + " " + std::to_string(i % 97);
		files.push_back(MakeFile("/h/" + std::to_string(i), name, i % 3 == 0 ? "Work" : ""));
	}
	ContactList list("de_DE");
	list.Update(files);
	ContactCollator collator("de_DE");
	ASSERT_EQ(list.Contacts().size(), files.size());
	for (size_t i = 0; i < list.Contacts().size(); i++) {
		const Contact& contact = list.Contacts()[i];
		// The digits after "/h/" are the file's position in the input, so "/h/123" leads back to
		// files[123] whatever row it was sorted into.
		Contact alone = ContactIndex::FromRecord(
		    contact.path, files[size_t(std::stoi(contact.path.substr(3)))].second, collator);
		ASSERT_EQ(contact.sortKey, alone.sortKey) << contact.path;
		ASSERT_EQ(contact.folded, alone.folded) << contact.path;
		ASSERT_EQ(contact.groups, alone.groups) << contact.path;
		if (i > 0) {
			const Contact& before = list.Contacts()[i - 1];
			// Strictly ascending by sort key, then by path. Paths compare as text, so "/h/10"
			// comes before "/h/9".
			ASSERT_TRUE(before.sortKey < contact.sortKey
			    || (before.sortKey == contact.sortKey && before.path < contact.path))
			    << before.path << " before " << contact.path;
		}
	}
}

std::vector<std::string>
Paths(const ContactList& list, size_t count)
{
	std::vector<std::string> paths;
	// The count may be larger than the list, as with the last case of firstRows below.
	for (size_t i = 0; i < std::min(count, list.Contacts().size()); i++)
		paths.push_back(list.Contacts()[i].path);
	return paths;
}

// Names that tie, differ only by accents and case, and come in no order,
// in the thousands so that they are made on several threads.
std::vector<IndexedFile>
ShuffledFiles()
{
	const char* names[] = { "Öberg", "Olsen", "anna", "Anton", "Zorn", "Ärger", "Arger", "ZOË" };
	std::vector<IndexedFile> files;
	for (int i = 0; i < 5000; i++) {
		// 7919 and 5000 share no factor, so each number from 0 to 4999 comes up exactly once, in a
		// scattered order: 0, 2919, 838 and so on. The product stays below 40 million and fits an
		// int.
		int at = (i * 7919) % 5000;
		std::string name = std::string(names[at % 8]) + " " + std::to_string(at % 31);
		files.push_back(MakeFile("/h/" + std::to_string(at), name, at % 3 == 0 ? "Work" : ""));
	}
	return files;
}

// A first list puts only its first rows in order; they must be exactly the
// first rows of the whole list, and once settled all of it must be.
TEST(ContactListTest, AFirstListsFirstRowsAreTheWholeListsAndSettlingMakesTheRest)
{
	std::vector<IndexedFile> files = ShuffledFiles();
	ContactList whole("de_DE");
	whole.Update(files);
	// The counts sit on both sides of the list's size. With 4999 of 5000 rows the list still isn't
	// settled, while 5000 and 5010 leave nothing to do later.
	for (size_t firstRows :
	    { size_t(0), size_t(1), size_t(64), files.size() - 1, files.size(), files.size() + 10 }) {
		SCOPED_TRACE(firstRows);
		ContactList first("de_DE");
		first.UpdateFirst(files, firstRows);
		EXPECT_EQ(first.Contacts().size(), files.size());
		EXPECT_EQ(Paths(first, firstRows), Paths(whole, firstRows));
		EXPECT_EQ(first.Settled(), firstRows >= files.size());
		first.Settle();
		ASSERT_TRUE(first.Settled());
		EXPECT_EQ(Paths(first, files.size()), Paths(whole, files.size()));
		for (const char* text : { "anna 3", "oberg", "zoe 1" }) {
			// Matches are row positions, so they agree only if both lists have the same contacts
			// in the same rows.
			EXPECT_EQ(first.Matching(ContactFilter(text)), whole.Matching(ContactFilter(text)))
			    << text;
		}
		EXPECT_EQ(
		    first.Matching(ContactFilter("", "Work")), whole.Matching(ContactFilter("", "Work")));
	}
}

// Whatever reaches a first list before it is settled leaves it whole.
TEST(ContactListTest, AnUpdateOrALostFileSettlesAFirstList)
{
	std::vector<IndexedFile> files = ShuffledFiles();
	ContactList whole("de_DE");
	whole.Update(files);

	ContactList same("de_DE");
	same.UpdateFirst(files, 10);
	// The files are the ones the list already has, yet Update must report a change, because the
	// rows past the first ten may move.
	EXPECT_TRUE(same.Update(files)) << "the order changed, so the rows must be made again";
	EXPECT_TRUE(same.Settled());
	EXPECT_EQ(Paths(same, files.size()), Paths(whole, files.size()));
	EXPECT_EQ(same.Matching(ContactFilter("olsen")), whole.Matching(ContactFilter("olsen")));

	ContactList lost("de_DE");
	lost.UpdateFirst(files, 10);
	Contact bare;
	// This path is among the indexed files, so the lost contact replaces a record and may sort to
	// another row. The whole list gets the same loss before the two are compared.
	bare.path = "/h/0";
	bare.loss = ContactLoss::kNoFields;
	lost.SetLost({ bare });
	EXPECT_TRUE(lost.Settled());
	whole.SetLost({ bare });
	EXPECT_EQ(Paths(lost, files.size()), Paths(whole, files.size()));
	EXPECT_EQ(lost.Matching(ContactFilter("arger")), whole.Matching(ContactFilter("arger")));
}

TEST(ContactCollatorTest, LocaleNamesFromTheEnvironment)
{
	// The encoding after the dot and the modifier after the @ are cut off. C and POSIX name no
	// language and give an empty name.
	EXPECT_EQ(ContactCollator::LocaleName("de_DE.UTF-8"), "de_DE");
	EXPECT_EQ(ContactCollator::LocaleName("sv_SE@euro"), "sv_SE");
	EXPECT_EQ(ContactCollator::LocaleName("C.UTF-8"), "");
	EXPECT_EQ(ContactCollator::LocaleName("POSIX"), "");
}

} // namespace
