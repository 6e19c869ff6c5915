// Where contacts live and how vCard files are read: the "people" folder of
// the home folder, and a file's bytes up to the reader's limit.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class BMessage;

class CardFiles {
public:
	// ~/people; empty when there is no home folder.
	static std::string PeopleFolder();
	// The bytes of the file ("-": standard input), at most one byte past
	// the reader's file limit, so that a larger file is known as such.
	static status_t Read(const std::string& name, std::string* bytes);
	// Whether the name ends in ".vcf" or ".vcard", in any case.
	static bool IsCardFileName(const std::string& name);
	// The file a save panel's answer names ("directory" and "name");
	// false when the answer lacks either or the folder has gone.
	static bool ChosenPath(const BMessage& answer, std::string* path);
};
