#include <unigbrk.h>

#include <interface/GraphemeBreaks.h>
#include <interface/TextBuffer.h>

std::vector<int32>
GraphemeBreaks::Of(const char* text, int32 length)
{
	std::vector<int32> result { 0 };
	if (text == nullptr || length <= 0)
		return result;
	std::vector<char> breaks(size_t(length), 0);
	u8_grapheme_breaks(reinterpret_cast<const uint8_t*>(text), size_t(length), breaks.data());
	// Only character starts count, whatever the library made of broken
	// sequences, so a boundary never falls inside one.
	for (int32 at = TextBuffer::CharacterLength(text, length); at < length;
	     at += TextBuffer::CharacterLength(text + at, length - at)) {
		if (breaks[size_t(at)] != 0)
			result.push_back(at);
	}
	result.push_back(length);
	return result;
}

int32
GraphemeBreaks::FittingPrefix(const char* text, int32 length, int32 room)
{
	if (text == nullptr || length <= 0 || room <= 0)
		return 0;
	if (room >= length)
		return length;
	// Only the text up to the first boundary past room matters.
	int32 fitting = 0;
	for (int32 boundary : Of(text, length)) {
		if (boundary > room)
			break;
		fitting = boundary;
	}
	return fitting;
}
