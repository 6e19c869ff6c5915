// The record of the Person file type's attributes: pairs of attribute name
// and public name, kept as a small text file of ours (docs/mime-record.md).
// This file finds and reads it; choosing labels belongs to Preferences.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class BMessage;

extern const char* const kAttributeRecordName;

// The record in the data folder below the program's prefix (bin/../share/
// people-zem/), below the build folder it runs from, or where it was
// installed; "" when none is a readable regular file.
std::string FindAttributeRecord();

// Adds each (attribute name, public name) pair of the record to names, in
// file order. Comments, blank lines, lines without a TAB or without an
// attribute name, and lines with a NUL byte are skipped.
status_t ReadAttributeRecord(const char* path, BMessage* names);

// The same for bytes already read.
void ParseAttributeRecord(const std::string& bytes, BMessage* names);
