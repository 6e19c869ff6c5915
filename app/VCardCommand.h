// The vCard commands of the command line, run without a display:
//   people-zem --import FILE...          (- reads standard input)
//   people-zem --export OUT [FILE...]    (OUT a .vcf file, - for standard
//                                         output, or a folder for one .vcf
//                                         per contact)
//   --vcard-version 3.0 chooses 3.0 for export, 4.0 otherwise.
// Imported contacts go to ~/people; an export without FILE takes every
// Person file there. Import prints one line per card; the exit status is
// 1 when a card was skipped or a file could not be read or written, 2 for
// a command line it does not understand. Reading, writing and the mapping
// are the vcard library's; this type only parses words and prints.
#pragma once

class VCardCommand {
public:
	// Whether the words ask for --import or --export.
	static bool Wanted(int argc, const char* const* argv);
	// The exit status.
	static int Run(int argc, const char* const* argv);
};
