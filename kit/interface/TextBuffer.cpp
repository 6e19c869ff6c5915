/*
 * Edits a UTF-8 string and keeps the caret and anchor on grapheme cluster boundaries. Each change
 * of the text ends in TextChanged, which rebuilds the sorted boundary list and moves both ends
 * forward onto it. The boundary look-ups are binary searches in that list, so none may come
 * between a change and that call. Typing goes through ReplaceSelection, which uses Delete and then
 * Insert.
 */
#include <algorithm>
#include <cctype>
#include <climits>

#include <interface/TextBuffer.h>
#include <support/GraphemeBreaks.h>

namespace {

bool
IsContinuation(char byte)
{
	return (uint8(byte) & 0xC0) == 0x80;
}

// The bytes a lead byte announces; 1 for ASCII and for bytes that cannot
// start a sequence, so broken text still moves one byte at a time.
int32
ExpectedLength(uint8 lead)
{
	if (lead < 0x80)
		return 1;
	// C0 and C1 could only start overlong forms, and bytes above F4 only values past Unicode's
	// end, so they fall through to 1.
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

} // namespace

int32
TextBuffer::CharacterLength(const char* text, int32 length)
{
	if (length <= 0)
		return 0;
	int32 expected = ExpectedLength(uint8(text[0]));
	int32 n = 1;
	// Stops early at a byte that does not continue the sequence: E2 82 followed by an A gives 2,
	// not 3.
	while (n < expected && n < length && IsContinuation(text[n]))
		n++;
	return n;
}

int32
TextBuffer::FittingPrefix(const char* text, int32 length, int32 room)
{
	return GraphemeBreaks::FittingPrefix(text, length, room);
}

void
TextBuffer::SetText(const char* text, int32 length)
{
	fText.assign(text != nullptr ? text : "", text != nullptr ? size_t(std::max(length, 0)) : 0);
	// At 0 both ends stay valid while the breaks are rebuilt; the new length is set afterwards.
	fCaret = fAnchor = 0;
	TextChanged();
	fCaret = fAnchor = Length();
}

void
TextBuffer::TextChanged()
{
	fBreaks = GraphemeBreaks::Of(fText.data(), Length());
	// An edit can join text into one cluster around the caret (a mark typed
	// before a mark, a second half of a flag); the caret then goes past it.
	fCaret = BoundaryAtOrAfter(fCaret);
	fAnchor = BoundaryAtOrAfter(fAnchor);
}

int32
TextBuffer::BoundaryAtOrAfter(int32 offset) const
{
	auto at = std::lower_bound(fBreaks.begin(), fBreaks.end(), Clamp(offset));
	return at == fBreaks.end() ? Length() : *at;
}

int32
TextBuffer::Clamp(int32 offset) const
{
	return std::clamp(offset, int32(0), Length());
}

int32
TextBuffer::BoundaryAtOrBefore(int32 offset) const
{
	offset = Clamp(offset);
	// Finds the first boundary past the offset and steps back one: with boundaries 0, 3 and 4,
	// offset 2 gives 0 and offset 3 gives 3.
	auto after = std::upper_bound(fBreaks.begin(), fBreaks.end(), offset);
	return after == fBreaks.begin() ? 0 : *(after - 1);
}

int32
TextBuffer::NextBoundary(int32 offset) const
{
	auto after = std::upper_bound(fBreaks.begin(), fBreaks.end(), Clamp(offset));
	return after == fBreaks.end() ? Length() : *after;
}

int32
TextBuffer::PreviousBoundary(int32 offset) const
{
	// An offset inside a cluster first drops to its start, and the result is then the cluster
	// before that one.
	offset = BoundaryAtOrBefore(offset);
	if (offset <= 0)
		return 0;
	return BoundaryAtOrBefore(offset - 1);
}

void
TextBuffer::Select(int32 anchor, int32 caret)
{
	fAnchor = BoundaryAtOrBefore(anchor);
	fCaret = BoundaryAtOrBefore(caret);
}

std::string
TextBuffer::SelectedText() const
{
	return fText.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart()));
}

int32
TextBuffer::Room() const
{
	if (fMaxBytes < 0)
		return INT32_MAX;
	// SetText ignores the limit, so the text can already be longer; the room is then 0, not
	// negative.
	return std::max(0, fMaxBytes - Length());
}

int32
TextBuffer::Insert(const char* text, int32 length, int32 offset)
{
	if (text == nullptr || length <= 0)
		return 0;
	offset = BoundaryAtOrBefore(offset);
	int32 n = FittingPrefix(text, length, Room());
	if (n == 0)
		return 0;
	fText.insert(size_t(offset), text, size_t(n));
	// An end exactly at the insertion point moves too, which puts the caret behind typed text.
	if (fCaret >= offset)
		fCaret += n;
	if (fAnchor >= offset)
		fAnchor += n;
	TextChanged();
	return n;
}

void
TextBuffer::Delete(int32 start, int32 end)
{
	if (start > end)
		std::swap(start, end);
	start = BoundaryAtOrBefore(start);
	end = BoundaryAtOrBefore(end);
	if (start == end)
		return;
	fText.erase(size_t(start), size_t(end - start));
	// Positions behind the gap move left and those inside it fall to its start: deleting 2..5
	// turns 7 into 4 and 3 into 2.
	auto shift = [&](int32& position) {
		if (position >= end)
			position -= end - start;
		else if (position > start)
			position = start;
	};
	shift(fCaret);
	shift(fAnchor);
	TextChanged();
}

bool
TextBuffer::ReplaceSelection(const char* text, int32 length)
{
	int32 start = SelectionStart();
	int32 selected = SelectionEnd() - start;
	length = text != nullptr ? std::max(length, 0) : 0;
	// The selection's bytes count as free: at a limit of 10 with 10 bytes, 3 of them selected,
	// there is room for 3. The unlimited value is kept apart because adding to it would overflow.
	int32 room = Room() == INT32_MAX ? INT32_MAX : Room() + selected;
	int32 n = FittingPrefix(text, length, room);
	// A key or paste that cannot put even one character in must not eat the
	// selection either.
	if (length > 0 && n == 0)
		return false;
	if (selected == 0 && n == 0)
		return false;
	Delete(start, start + selected);
	fCaret = fAnchor = start;
	Insert(text, n, start);
	return true;
}

bool
TextBuffer::DeleteBackward()
{
	// With nothing selected, the anchor moves to select one cluster; at the start of the text the
	// selection stays empty and nothing is deleted.
	if (!HasSelection())
		fAnchor = PreviousBoundary(fCaret);
	if (!HasSelection())
		return false;
	Delete(SelectionStart(), SelectionEnd());
	return true;
}

bool
TextBuffer::DeleteForward()
{
	if (!HasSelection())
		fAnchor = NextBoundary(fCaret);
	if (!HasSelection())
		return false;
	Delete(SelectionStart(), SelectionEnd());
	return true;
}

TextBuffer::Kind
TextBuffer::KindAt(int32 offset) const
{
	if (offset < 0 || offset >= Length())
		return Kind::kOther;
	// Only this one byte decides, so callers pass the start of a cluster.
	uint8 byte = uint8(fText[offset]);
	// Non-ASCII characters are taken as letters: most of them are.
	if (byte >= 0x80 || std::isalnum(byte) || byte == '_')
		return Kind::kWord;
	if (byte == ' ' || byte == '\t')
		return Kind::kBlank;
	return Kind::kOther;
}

void
TextBuffer::MoveCaret(Move move, Extend extend)
{
	// Left and Right without extending drop a selection at its near edge: with 2..5 selected they
	// go to 2 and 5.
	bool collapse = extend == Extend::kNo && HasSelection();
	switch (move) {
	case Move::kLeft:
		fCaret = collapse ? SelectionStart() : PreviousBoundary(fCaret);
		break;
	case Move::kRight:
		fCaret = collapse ? SelectionEnd() : NextBoundary(fCaret);
		break;
	case Move::kWordLeft:
		// Skips what lies between words, then the word itself: in "foo, bar" the caret goes from 8
		// to 5 and then to 0.
		while (fCaret > 0 && KindAt(PreviousBoundary(fCaret)) != Kind::kWord)
			fCaret = PreviousBoundary(fCaret);
		while (fCaret > 0 && KindAt(PreviousBoundary(fCaret)) == Kind::kWord)
			fCaret = PreviousBoundary(fCaret);
		break;
	case Move::kWordRight:
		while (fCaret < Length() && KindAt(fCaret) != Kind::kWord)
			fCaret = NextBoundary(fCaret);
		while (fCaret < Length() && KindAt(fCaret) == Kind::kWord)
			fCaret = NextBoundary(fCaret);
		break;
	case Move::kHome:
		fCaret = 0;
		break;
	case Move::kEnd:
		fCaret = Length();
		break;
	}
	if (extend == Extend::kNo)
		fAnchor = fCaret;
}

void
TextBuffer::WordAt(int32 offset, int32* start, int32* end) const
{
	int32 at = BoundaryAtOrBefore(offset);
	// Past the end the last character decides, as a click there means it.
	if (at == Length())
		at = PreviousBoundary(at);
	if (Length() == 0) {
		*start = *end = 0;
		return;
	}
	Kind kind = KindAt(at);
	int32 first = at;
	while (first > 0 && KindAt(PreviousBoundary(first)) == kind)
		first = PreviousBoundary(first);
	// Starts behind the character at the offset, so the range holds at least that one. In "foo,
	// bar" offset 4 gives 4..5, the blank, and offset 8 gives 5..8.
	int32 last = NextBoundary(at);
	while (last < Length() && KindAt(last) == kind)
		last = NextBoundary(last);
	*start = first;
	*end = last;
}
