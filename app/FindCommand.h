// The terminal's questions, answered without a display, a window or the
// launch socket:
//   people-zem --list [TEXT...]     NAME, EMAIL, PHONE, GROUP, PATH per line
//   people-zem --mutt-query TEXT    a mail client's address query
// Both match as the contacts window does and sort the same way, read the
// attribute index's cache when it is valid (a walk otherwise) and never
// write it. Exit status 0 when something matched, 1 when nothing did, 2
// for a command line it does not understand or an index it could not read.
#pragma once

#include <cstdio>
#include <string>

class FindCommand {
public:
	// Whether the words ask for --list or --mutt-query.
	static bool Wanted(int argc, const char* const* argv);
	// Prints to out; the exit status.
	static int Run(int argc, const char* const* argv, FILE* out);
};
