/*
 * Turns command line words into field assignments. Assignments passes each word to ParseWord,
 * which finds the field through MatchField and cuts the value off at the first blank.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstring>

#include "base/PersonFields.h"

namespace {

// The order matters: a name that begins another must come after it.
constexpr int32 kMatchOrder[kPersonFieldCount] = {
	kFieldName,
	kFieldCompany,
	kFieldAddress,
	kFieldCity,
	kFieldState,
	kFieldZip,
	kFieldCountry,
	kFieldHomePhone,
	kFieldWorkPhone,
	kFieldFax,
	kFieldEmail,
	kFieldUrl,
	kFieldGroup,
	kFieldNickname,
};

// Compares just the length of the attribute name, so the rest of the word does not matter; -1 when
// no name fits.
int32
MatchField(const char* word)
{
	for (int32 index : kMatchOrder) {
		const char* name = kPersonAttributes[index];
		if (std::strncmp(word, name, std::strlen(name)) == 0)
			return index;
	}
	return -1;
}

} // namespace

bool
CommandLine::ParseWord(const char* word, FieldAssignment* assignment)
{
	if (word == nullptr || assignment == nullptr)
		return false;
	int32 index = MatchField(word);
	const char* blank = std::strchr(word, ' ');
	if (index < 0 || blank == nullptr)
		return false;
	assignment->index = index;
	// A blank at the very end gives an empty value, which still counts as an assignment.
	assignment->value = blank + 1;
	return true;
}

std::vector<FieldAssignment>
CommandLine::Assignments(int32 argc, const char* const* argv)
{
	std::vector<FieldAssignment> assignments;
	for (int32 at = 1; argv != nullptr && at < argc; at++) {
		FieldAssignment assignment;
		if (!ParseWord(argv[at], &assignment))
			continue;
		// At most one entry per field is held, so this search stays short.
		auto same = std::find_if(
		    assignments.begin(), assignments.end(), [&assignment](const FieldAssignment& earlier) {
			    return earlier.index == assignment.index;
		    });
		if (same != assignments.end())
			same->value = assignment.value;
		else
			assignments.push_back(assignment);
	}
	return assignments;
}
