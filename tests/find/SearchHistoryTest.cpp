/*
 * Checks that searching within earlier results is as good as searching the whole list.
 * ContactFilter::Narrows says whether a filter can match only what a wider one matched.
 * SearchHistory is then taken through a series of filters, and each answer is compared with the
 * one from ContactList::Matching.
 */
#include "find/SearchHistory.h"

#include <gtest/gtest.h>

#include "find/ContactFilter.h"
#include "find/ContactIndex.h"
#include "find/ContactList.h"

namespace {

IndexedFile
MakeFile(const std::string& path, const std::string& name, const std::string& group)
{
	IndexRecord record;
	record.changed = 1;
	record.values.resize(ContactIndex::Attributes().size());
	record.values[ContactIndex::FieldSlot(kFieldName)] = name + '\0';
	record.values[ContactIndex::FieldSlot(kFieldGroup)] = group + '\0';
	return { path, record };
}

struct NarrowCase {
	const char* text;
	const char* group;
	const char* widerText;
	const char* widerGroup;
	bool narrows;
};

TEST(ContactFilterTest, NarrowsOnlyWhenEveryMatchIsAMatchOfTheWider)
{
	// Each word of the wider filter must be part of some word of the new one: "smi" is in "smith",
	// but "sm" is nowhere in "anna". A group may be added or kept; dropping or changing it lets in
	// contacts the wider filter had left out.
	const NarrowCase cases[] = {
		{ "ann", "", "an", "", true },
		{ "ann", "", "", "", true },
		{ "an", "", "ann", "", false },
		{ "anna smith", "", "smi", "", true },
		{ "anna", "", "an sm", "", false },
		{ "anna, smith", "", "ann smit", "", true },
		{ "ANNA", "", "ann", "", true },
		{ "ann", "Work", "ann", "", true },
		{ "ann", "", "ann", "Work", false },
		{ "ann", "Club", "ann", "Work", false },
		{ "ann", "Work", "an", "Work", true },
	};
	for (const NarrowCase& row : cases) {
		ContactFilter filter(row.text, row.group);
		ContactFilter wider(row.widerText, row.widerGroup);
		EXPECT_EQ(filter.Narrows(wider), row.narrows)
		    << "'" << row.text << "' in '" << row.group << "' against '" << row.widerText
		    << "' in '" << row.widerGroup << "'";
	}
}

// Typing, taking back and choosing a group, each answer as a fresh look at
// the whole list gives it.
TEST(SearchHistoryTest, AnswersWhatTheWholeListAnswers)
{
	ContactList list("en_US");
	list.Update({ MakeFile("/h/1", "Anna Berg", "Work"), MakeFile("/h/2", "Annika", "Club"),
	    MakeFile("/h/3", "Bert Anand", "Work"), MakeFile("/h/4", "Ann", "Club"),
	    MakeFile("/h/5", "Berta", "Work, Club") });
	// One history serves all the steps, so an answer wrongly carried over from an earlier filter
	// would show.
	SearchHistory history;
	struct Step {
		const char* text;
		const char* group;
	};
	// The steps go both ways: "anna" to "anna b" narrows, going back to "an" widens, and "an" with
	// Work adds a group that a later step drops again.
	const Step steps[] = { { "a", "" }, { "an", "" }, { "ann", "" }, { "anna", "" },
		{ "anna b", "" }, { "anna", "" }, { "an", "" }, { "an", "Work" }, { "ann", "Work" },
		{ "ann", "" }, { "", "" }, { "ber", "Club" }, { "", "Club" }, { "b", "" } };
	for (const Step& step : steps) {
		ContactFilter filter(step.text, step.group);
		EXPECT_EQ(history.Matching(list, filter), list.Matching(filter))
		    << "'" << step.text << "' in '" << step.group << "'";
	}
}

} // namespace
