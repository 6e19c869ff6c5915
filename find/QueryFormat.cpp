/*
 * Builds the output lines as strings, passing free text through Clean() so that the only tabs and
 * line ends left are the separators.
 */
#include "find/QueryFormat.h"

#include "find/Contact.h"

std::string
QueryFormat::Clean(const std::string& value)
{
	std::string clean(value);
	// These bytes never occur inside a multibyte UTF-8 character, so none is broken.
	for (char& byte : clean) {
		if (byte == '\t' || byte == '\n' || byte == '\r')
			byte = ' ';
	}
	return clean;
}

std::string
QueryFormat::ListLine(const Contact& contact)
{
	return Clean(contact.DisplayName()) + '\t' + Clean(contact.Field(kFieldEmail)) + '\t'
	    + Clean(contact.Phone()) + '\t' + Clean(contact.Field(kFieldGroup)) + '\t'
	    + Clean(contact.path) + '\n';
}

std::vector<std::string>
QueryFormat::MuttLines(const Contact& contact)
{
	std::vector<std::string> lines;
	const std::string& email = contact.Field(kFieldEmail);
	std::string tail
	    = '\t' + Clean(contact.DisplayName()) + '\t' + Clean(contact.Field(kFieldGroup)) + '\n';
	size_t start = 0;
	while (start < email.size()) {
		size_t end = email.find_first_of(", \t\n\r", start);
		if (end == std::string::npos)
			end = email.size();
		// Neighbouring separators give empty pieces, which are skipped: in "a, b" the comma ends
		// "a" at 1, the blank at 2 gives nothing, and "b" starts at 3.
		if (end > start)
			lines.push_back(email.substr(start, end - start) + tail);
		start = end + 1;
	}
	return lines;
}

std::string
QueryFormat::MuttHeader(size_t matches)
{
	return "people-zem: " + std::to_string(matches)
	    + (matches == 1 ? " address found\n" : " addresses found\n");
}
