#include <unigbrk.h>
#include <unistr.h>

#include <support/GraphemeBreaks.h>

namespace {

// The bytes of the character at bytes[at], or -1 for a byte that starts
// no valid character.
int32
CharacterAt(const uint8_t* bytes, int32 at, int32 length)
{
	ucs4_t character;
	int step = u8_mbtoucr(&character, bytes + at, size_t(length - at));
	return step > 0 ? step : -1;
}

} // namespace

std::vector<int32>
GraphemeBreaks::Of(const char* text, int32 length)
{
	std::vector<int32> result { 0 };
	if (text == nullptr || length <= 0)
		return result;
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
	std::vector<char> breaks(size_t(length), 0);
	u8_grapheme_breaks(bytes, size_t(length), breaks.data());
	bool previousBroken = false;
	for (int32 at = 0; at < length;) {
		int32 step = CharacterAt(bytes, at, length);
		bool broken = step < 0;
		// A bad byte stands alone: it is never joined to its neighbours.
		if (at > 0 && (broken || previousBroken || breaks[size_t(at)] != 0))
			result.push_back(at);
		at += broken ? 1 : step;
		previousBroken = broken;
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
	int32 fitting = 0;
	for (int32 boundary : Of(text, length)) {
		if (boundary > room)
			break;
		fitting = boundary;
	}
	return fitting;
}
