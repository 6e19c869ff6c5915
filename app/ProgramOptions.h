// The options of the command line, by GNU conventions: --help and
// --version print and end (whatever else the line holds), the vCard
// commands and the terminal's queries (--list, --mutt-query) run without a
// display and check their own words, --find opens the contacts window, any
// other word
// starting with "-" before "--" is refused (exit 2, one line naming it).
// Words after "--" are never options. This type decides and
// prints; running the program is main's job.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ProgramOptions {
public:
	enum class Request { kRun, kHelp, kVersion, kVCard, kSync, kFind, kUnknownOption };

	// *unknown names the refused option.
	static Request Parse(int argc, const char* const* argv, std::string* unknown);
	// The words for the application: argv[0], then every word but the
	// first "--".
	static std::vector<std::string> Words(int argc, const char* const* argv);

	static std::string HelpText();
	static std::string VersionText();
	static std::string UnknownOptionLine(const std::string& option);

	// Writes the whole text and flushes; false with a line on standard
	// error when it could not be written (a closed pipe, a full disk).
	static bool Print(FILE* stream, const std::string& text);
};
