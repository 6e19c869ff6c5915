// The lines the terminal queries print. --list: NAME, EMAIL, PHONE, GROUP
// and PATH separated by tabs; --mutt-query: the address query answer that
// mail clients read (abook's and khard's form), a first line of free text,
// then EMAIL, NAME and GROUP separated by tabs for every address. Tabs and
// line breaks inside a value become blanks, so a value can never shift the
// columns or start a line of its own.
#pragma once

#include <string>
#include <vector>

struct Contact;

class QueryFormat {
public:
	static std::string ListLine(const Contact& contact);
	// One line per address of the e-mail field (split at commas and
	// blanks); none for a contact without one.
	static std::vector<std::string> MuttLines(const Contact& contact);
	static std::string MuttHeader(size_t matches);
	static std::string Clean(const std::string& value);
};
