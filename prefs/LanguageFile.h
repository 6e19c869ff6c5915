// Reading a language file: plain text, one "key" "text" pair a line. This
// file only turns bytes into pairs; which file to read and what a language
// without pairs falls back to belong to Preferences.
#pragma once

#include <cstdio>
#include <string>

#include <support/SupportDefs.h>

class BMessage;

// A line is read in pieces of at most this many bytes, line end included;
// every piece is scanned as a line of its own.
constexpr size_t kLanguagePieceSize = 1023;
// Longer keys and texts are cut to these lengths.
constexpr size_t kLanguageKeyLength = 255;
constexpr size_t kLanguageTextLength = 511;

// Scans one piece: quotes, the key, quotes, a separator without quotes,
// quotes, the text. No blanks are skipped and there are no escapes. A piece
// that starts with "#" is a comment. True when both key and text were found.
bool ScanLanguageLine(const char* line, std::string* key, std::string* text);

// Adds every pair of the file to the table in file order, each as one more
// string under its key. Returns the number of pairs added.
int32 ReadLanguageFile(FILE* file, BMessage* table);

// The same for a file by path. Only a regular file is read, so a FIFO or a
// device in the language folder can neither block nor feed endless bytes;
// anything that cannot be read adds nothing.
int32 ReadLanguageFile(const char* path, BMessage* table);
