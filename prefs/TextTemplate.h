// Filling a translated template such as "Save Changes?". A language file's
// text is never handed to printf: a stray "%n" or a second "%s" in it would
// read or write memory that is not there.
#pragma once

#include <string>

// The text with value in place of its first "%s"; every other byte, other
// "%" sequences included, stays as it stands. Null arguments count as "".
std::string FormatTemplate(const char* text, const char* value);
