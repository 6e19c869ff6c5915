/*
 * Turns the command line into one request and into the words the application gets, and holds the
 * texts for help, version and a refused option. Parse first walks the line and only sets flags,
 * then picks the request by a fixed precedence, so "--sync --help" and "--help --sync" both ask
 * for help. Words walks the same line on its own and drops no option, just the end mark. No state
 * is kept between calls: what a method needs comes in as arguments.
 */
#include "app/ProgramOptions.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kEndOfOptions = "--";

// An empty word is no option, since its first character is the terminating zero. "--" does count
// as one here, which is why Parse tests for it before calling this.
bool
IsOption(const char* word)
{
	// "-" alone names standard input for the vCard commands.
	return word[0] == '-' && word[1] != '\0';
}

// Only the whole word matches: "--import=a.vcf" is not "--import" and ends up as an unknown
// option.
bool
Is(const char* word, const char* option)
{
	return std::strcmp(word, option) == 0;
}

} // namespace

// The loop gathers and the tests after it decide, in this order: help, version, vCard, query,
// unknown option, sync, plain run. "--sync --bogus" gives kUnknownOption with *unknown "--bogus",
// while "--import --bogus" gives kVCard and leaves *unknown untouched.
ProgramOptions::Request
ProgramOptions::Parse(int argc, const char* const* argv, std::string* unknown)
{
	bool help = false;
	bool version = false;
	bool vcard = false;
	bool sync = false;
	bool query = false;
	// The first unknown option; empty means none was met, which works because an option has at
	// least two characters.
	std::string first;
	for (int at = 1; at < argc && argv[at] != nullptr; at++) {
		const char* word = argv[at];
		if (Is(word, kEndOfOptions))
			break;
		if (!IsOption(word))
			continue;
		if (Is(word, "--help")) {
			help = true;
		} else if (Is(word, "--version")) {
			version = true;
		} else if (Is(word, "--import") || Is(word, "--export")) {
			vcard = true;
		} else if (Is(word, "--sync")) {
			sync = true;
		} else if (Is(word, "--list") || Is(word, "--mutt-query")) {
			query = true;
		} else if (Is(word, "--find")) {
			// The application opens the contacts window for it.
		} else if (Is(word, "--vcard-version")) {
			// Its value is the vCard commands' to check.
			at++;
		} else if (first.empty()) {
			first = word;
		}
	}
	if (help)
		return Request::kHelp;
	if (version)
		return Request::kVersion;
	// The vCard commands name what they do not understand themselves.
	if (vcard)
		return Request::kVCard;
	// So do the terminal's queries, whose words are texts to look for.
	if (query)
		return Request::kFind;
	// A lone --find sets no flag, so it arrives here and yields kRun like a line of files.
	if (first.empty())
		return sync ? Request::kSync : Request::kRun;
	if (unknown != nullptr)
		*unknown = first;
	return Request::kUnknownOption;
}

std::vector<std::string>
ProgramOptions::Words(int argc, const char* const* argv)
{
	std::vector<std::string> words;
	bool ended = false;
	for (int at = 0; at < argc && argv[at] != nullptr; at++) {
		// Only the first "--" after argv[0] goes: "people-zem -- a -- b" becomes "people-zem",
		// "a", "--", "b". Options before it stay in the list.
		if (at > 0 && !ended && Is(argv[at], kEndOfOptions)) {
			ended = true;
			continue;
		}
		words.push_back(argv[at]);
	}
	return words;
}

// The adjacent literals join into one string, so each line needs its own newline. An option listed
// here also needs its branch in Parse, or it is refused as unknown.
std::string
ProgramOptions::HelpText()
{
	return "Usage: people-zem [FILE...] [\"META:attribute value\"...]\n"
	       "       people-zem --import FILE...\n"
	       "       people-zem --export OUT [FILE...] [--vcard-version 3.0|4.0]\n"
	       "       people-zem --sync\n"
	       "       people-zem --find | --list [TEXT...] | --mutt-query TEXT\n"
	       "Edit contacts kept in the extended attributes of Person files.\n"
	       "\n"
	       "Each Person FILE opens in a window of its own; a word such as\n"
	       "\"META:name Jane Doe\" fills a field of one new person. Without either, a new\n"
	       "person opens, or, when People.zem runs already, its last window comes to the\n"
	       "front.\n"
	       "\n"
	       "  --import FILE...  make Person files in ~/people from vCards (- for standard input)\n"
	       "  --export OUT      write Person files as vCards to OUT (a .vcf file, - for\n"
	       "                    standard output, or a folder for one file per contact)\n"
	       "  --vcard-version V write vCard 3.0 or 4.0\n"
	       "  --sync            sync once with the CardDAV server of sync.conf and exit\n"
	       "  --find            open the contacts window to find contacts\n"
	       "  --list [TEXT...]  print the matching contacts, one per line, and exit\n"
	       "  --mutt-query TEXT answer a mail client's address query and exit\n"
	       "  --help            show this help and exit\n"
	       "  --version         show the version and exit\n"
	       "  --                end of options: every later word is a file or a field\n"
	       "\n"
	       "Files:\n"
	       "  ~/people                                    new persons are saved here\n"
	       "  $XDG_CONFIG_HOME/People.zem/People.zem_settings   the settings\n"
	       "  $XDG_CONFIG_HOME/People.zem/Languages/      language files\n"
	       "  $XDG_CONFIG_HOME/People.zem/sync.conf       the CardDAV server to sync with\n"
	       "  $XDG_CACHE_HOME/people-zem/attribute-index  the cache of the group index\n"
	       "  $XDG_STATE_HOME/people-zem/                 unsaved changes kept for the next start\n"
	       "  $XDG_RUNTIME_DIR/application_x-vnd.qdv-people.zem/launch.socket\n"
	       "                                              where a later start hands over its "
	       "words\n"
	       "\n"
	       "Environment:\n"
	       "  DISPLAY, WAYLAND_DISPLAY   the screen to show windows on\n"
	       "  XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR\n"
	       "                             the folders above (the usual defaults when unset)\n"
	       "  DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN\n"
	       "                             set by launchers, so the window may take the focus\n"
	       "\n"
	       "Exit status: 0 on success, 1 when the program could not run or open what it\n"
	       "was given, 2 for a wrong command line.\n"
	       "\n"
	       "Report bugs at <https://github.com/peoplezem/people-zem/issues>.\n";
}

std::string
ProgramOptions::VersionText()
{
	return std::string("people-zem (People.zem) ") + ZEM_VERSION
	    + "\n"
	      "Copyright (C) 2026 The People.zem developers\n"
	      "License MIT: <https://opensource.org/licenses/MIT>\n"
	      "This is free software: you are free to change and redistribute it.\n"
	      "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string
ProgramOptions::UnknownOptionLine(const std::string& option)
{
	return "people-zem: unknown option '" + option + "' (people-zem --help lists them)\n";
}

bool
ProgramOptions::Print(FILE* stream, const std::string& text)
{
	// The flush below runs even after a short fwrite, and either failure makes the result false.
	// Empty text counts as written, since 0 of 0 bytes went out.
	bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
	// A full disk or a closed pipe may only show when the buffer goes out.
	if (std::fflush(stream) != 0 || std::ferror(stream) != 0)
		written = false;
	if (!written)
		std::fprintf(stderr, "people-zem: write error: %s\n", std::strerror(errno));
	return written;
}
