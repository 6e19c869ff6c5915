/*
 * Sorts the words of a command line into those to pass on and files to refuse. Keep lets the first
 * word, --find and field assignments through unchecked and asks Refusal about the rest, where an
 * empty answer means the file may be tried.
 */
#include "app/NamedFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/CommandLine.h"

std::string
NamedFiles::Refusal(const std::string& path)
{
	struct stat st;
	if (path.empty())
		return std::strerror(ENOENT);
	// Through links: a link to a Person file is one.
	if (stat(path.c_str(), &st) != 0)
		return std::strerror(errno);
	if (S_ISDIR(st.st_mode))
		return "is a folder, not a Person file";
	if (S_ISFIFO(st.st_mode))
		return "is a FIFO, not a Person file";
	if (!S_ISREG(st.st_mode))
		return "is a special file, not a Person file";
	return std::string();
}

std::vector<std::string>
NamedFiles::Keep(
    const std::vector<std::string>& words, std::vector<std::string>* lines, bool* allRefused)
{
	std::vector<std::string> kept;
	size_t files = 0;
	size_t refused = 0;
	for (size_t at = 0; at < words.size(); at++) {
		// Filled by ParseWord but not used: its yes or no is what counts here.
		FieldAssignment assignment;
		// --find is the application's to answer, not a file.
		if (at == 0 || words[at] == "--find"
		    || CommandLine::ParseWord(words[at].c_str(), &assignment)) {
			kept.push_back(words[at]);
			continue;
		}
		files++;
		std::string why = Refusal(words[at]);
		if (why.empty()) {
			kept.push_back(words[at]);
			continue;
		}
		refused++;
		if (lines != nullptr)
			lines->push_back("people-zem: '" + words[at] + "': " + why);
	}
	// One kept word is argv[0]. Two refused files alone give true; with --find beside them two
	// words are kept, and the result is false.
	if (allRefused != nullptr)
		*allRefused = files > 0 && refused == files && kept.size() <= 1;
	return kept;
}
