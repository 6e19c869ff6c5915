// The text of a one-line field as UTF-8 bytes, with a caret, an anchor that
// makes a selection with it, and a byte limit for what is typed or inserted.
// Offsets are byte offsets and always stay on grapheme cluster boundaries,
// so a flag or a letter with its marks is moved over and deleted whole. This
// class knows nothing of fonts, pixels or events; BTextView maps those to it.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

class TextBuffer {
public:
	enum class Move { kLeft, kRight, kWordLeft, kWordRight, kHome, kEnd };
	enum class Extend { kNo, kYes };

	const std::string& Text() const { return fText; }
	int32 Length() const { return int32(fText.size()); }

	// Replaces the whole text, ignoring the limit: text that comes from a
	// file must never be cut. The caret goes to the end.
	void SetText(const char* text, int32 length);

	// The most bytes typing and inserting may fill; negative means none.
	void SetMaxBytes(int32 maxBytes) { fMaxBytes = maxBytes; }
	int32 MaxBytes() const { return fMaxBytes; }

	int32 SelectionStart() const { return fAnchor < fCaret ? fAnchor : fCaret; }
	int32 SelectionEnd() const { return fAnchor < fCaret ? fCaret : fAnchor; }
	bool HasSelection() const { return fAnchor != fCaret; }
	int32 Caret() const { return fCaret; }
	// Offsets are clamped and moved back to character boundaries. The caret
	// is the moving end (Shift+arrows move it); either may be the smaller.
	void Select(int32 anchor, int32 caret);
	std::string SelectedText() const;

	// Inserts at offset as much of text as fits under the limit, cut at a
	// cluster boundary, and returns the bytes inserted. A selection after
	// the insertion point shifts with the text.
	int32 Insert(const char* text, int32 length, int32 offset);
	void Delete(int32 start, int32 end);
	// Typing and pasting: the text takes the selection's place and the caret
	// follows it. Returns whether anything changed.
	bool ReplaceSelection(const char* text, int32 length);
	// Backspace and Delete keys: the selection, or one cluster.
	bool DeleteBackward();
	bool DeleteForward();

	void MoveCaret(Move move, Extend extend);
	// The word (or the run of blanks or of punctuation) around offset.
	void WordAt(int32 offset, int32* start, int32* end) const;

	// Grapheme cluster boundaries around offset, never past the ends.
	int32 NextBoundary(int32 offset) const;
	int32 PreviousBoundary(int32 offset) const;
	int32 BoundaryAtOrBefore(int32 offset) const;
	int32 BoundaryAtOrAfter(int32 offset) const;

	// The longest prefix of text, in bytes, that ends on a grapheme cluster
	// boundary and is at most room bytes long.
	static int32 FittingPrefix(const char* text, int32 length, int32 room);
	// The bytes of the character that starts at text[0] (1 for a broken one).
	static int32 CharacterLength(const char* text, int32 length);

private:
	enum class Kind { kWord, kBlank, kOther };
	Kind KindAt(int32 offset) const;
	int32 Room() const;
	int32 Clamp(int32 offset) const;
	void TextChanged();

	std::string fText;
	// Cluster boundaries of fText, from 0 to its length.
	std::vector<int32> fBreaks { 0 };
	int32 fCaret = 0;
	int32 fAnchor = 0;
	int32 fMaxBytes = -1;
};
