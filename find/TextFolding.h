// Folding of text for searching: what a user types and what a field holds
// are compared once both are folded, so that "jose" finds "José" and "ANNA"
// finds "anna". Folding decomposes each character, drops the accents and
// other combining marks, and folds case (German ß becomes "ss"). It does
// not order text; that is ContactCollator's job.
#pragma once

#include <string>

class TextFolding {
public:
	// UTF-8 in, UTF-8 out; bytes that are no UTF-8 come out as U+FFFD.
	static std::string Fold(const std::string& text);
	static std::string Fold(std::string&& text);
};
