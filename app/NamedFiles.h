// The files a command line names, checked before the program starts or
// hands them over: a word that assigns no field is a file, and one that
// does not exist, is a folder, a FIFO, another kind of special file or a
// link loop gets one line saying why and is left out, so no blank window
// opens in its place. Files that exist but cannot be read are left to the
// application, which says so in its window. It does not open anything.
#pragma once

#include <string>
#include <vector>

class NamedFiles {
public:
	// Why the path cannot be opened as a Person file; empty when it can
	// be tried. A relative path is taken from the current folder.
	static std::string Refusal(const std::string& path);

	// The words (argv[0] first) without the refused files; each refusal
	// adds a line "people-zem: 'path': why" to *lines. *allRefused is set
	// when words named only files and every one was refused.
	static std::vector<std::string> Keep(
	    const std::vector<std::string>& words, std::vector<std::string>* lines, bool* allRefused);
};
