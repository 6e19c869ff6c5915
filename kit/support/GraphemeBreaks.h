// Where user-perceived characters (extended grapheme clusters) begin in
// UTF-8 text: a flag, a family joined by zero-width joiners, a letter with
// its marks. The caret, deletion and byte limits cut only there. This class
// finds boundaries; it knows nothing of fonts or editing.
#pragma once

#include <vector>

#include <support/SupportDefs.h>

class GraphemeBreaks {
public:
	// The boundaries of text in increasing order, always with 0 and length.
	// Each byte of broken UTF-8 is a cluster of its own, so it edits byte by
	// byte.
	static std::vector<int32> Of(const char* text, int32 length);

	// The longest prefix of text, in bytes, that ends on a boundary and is
	// at most room bytes long.
	static int32 FittingPrefix(const char* text, int32 length, int32 room);
};
