// The field assignments of one command line: each word (after the program's
// path) is an attribute name, a blank and a value. A word names a field when
// it begins with the field's attribute name, the names tried in a fixed
// order with the nickname last (so "META:nickname ..." is not taken for the
// name). The value is everything after the first blank. A matching word
// without a blank carries no value and is skipped, so a bare name never
// blanks a field. This type only parses; opening windows is the
// application's job.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

struct FieldAssignment {
	int32 index = -1;
	std::string value;

	bool operator==(const FieldAssignment&) const = default;
};

class CommandLine {
public:
	// The assignment of one word, or false when the word assigns nothing.
	static bool ParseWord(const char* word, FieldAssignment* assignment);

	// The assignments for one window from argv[1] to argv[argc - 1]: one per
	// field, in the order the fields first appear, a later word's value
	// replacing an earlier one's. Empty when no word assigns anything.
	static std::vector<FieldAssignment> Assignments(int32 argc, const char* const* argv);
};
