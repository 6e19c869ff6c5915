// Rules for the text of Person fields shared by the windows and the
// contact exchange: how a group value splits into names and how a name
// becomes a file name. Header-only, no kit beyond the support types.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <support/GraphemeBreaks.h>

// The names of one group text: a name runs to the next "," or the end;
// blanks (0x20 only) right after a comma are skipped, nothing else is
// trimmed, and empty names are kept.
inline std::vector<std::string>
SplitGroupNames(const std::string& text)
{
	std::vector<std::string> names;
	size_t start = 0;
	while (true) {
		size_t comma = text.find(',', start);
		if (comma == std::string::npos) {
			names.push_back(text.substr(start));
			return names;
		}
		names.push_back(text.substr(start, comma - start));
		start = text.find_first_not_of(' ', comma + 1);
		if (start == std::string::npos)
			start = text.size();
	}
}

// The name cut to at most maxBytes bytes, never inside a grapheme cluster
// (a flag, a letter with its marks), with every "/" made a "-".
inline std::string
PersonFileName(const std::string& name, size_t maxBytes = 255)
{
	std::string fileName = name.substr(0, strnlen(name.c_str(), name.size()));
	if (fileName.size() > maxBytes) {
		fileName.resize(size_t(GraphemeBreaks::FittingPrefix(
		    fileName.data(), int32(fileName.size()), int32(maxBytes))));
	}
	for (char& byte : fileName) {
		if (byte == '/')
			byte = '-';
	}
	return fileName;
}
