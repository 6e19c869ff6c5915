// Small text files read whole (the kernel's /proc and /sys files, which
// report no size), and their lines split into words. Plain descriptors
// instead of streams: the first stream a process opens sets up the C++
// library's locales, half a megabyte of pages touched for a line of text.
// It does not deal with files larger than the limit given; the rest is cut.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

namespace TextFile {

// The file's bytes, at most maxBytes; false when it cannot be opened or read.
bool Read(const char* path, std::string* bytes, size_t maxBytes = 1 << 20);

// The first line without its line end; empty when the file cannot be read.
std::string FirstLine(const char* path);

// The words of text, split at blanks, tabs and line ends.
std::vector<std::string> Words(const std::string& text);

} // namespace TextFile
