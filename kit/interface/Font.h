// A font request: family, face and size, resolved through fontconfig and
// rendered with FreeType the first time it is measured or drawn. BFont
// measures text and hands rendered glyphs to whoever draws them (the
// Painter); it does not draw into buffers itself.
//
// Sizes are in pixels (12 points at the platform's 72 dpi = 12 pixels).
// Characters the font lacks are taken from another installed font that has
// them, so Japanese text shows even when the chosen font is Latin only.
// All members are safe to call from any thread.
#pragma once

#include <functional>
#include <memory>

#include <support/SupportDefs.h>

typedef char font_family[64];
typedef char font_style[64];

struct font_height {
	float ascent = 0;
	float descent = 0;
	float leading = 0;
};

enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040,
};

// A set of Unicode blocks, 128 bits in the bit order of the OpenType OS/2
// table's ulUnicodeRange1..4: bit n of the set is bit (n % 32) of range
// word n / 32. Low() holds bits 0..63, High() bits 64..127.
class unicode_block {
public:
	constexpr unicode_block() = default;
	constexpr unicode_block(uint64 low, uint64 high)
	    : fLow(low)
	    , fHigh(high)
	{ }

	// The set holding only bit n (0..127); an out-of-range n gives the empty set.
	static constexpr unicode_block Bit(int n)
	{
		if (n < 0 || n > 127)
			return unicode_block();
		return n < 64 ? unicode_block(uint64(1) << n, 0) : unicode_block(0, uint64(1) << (n - 64));
	}

	constexpr uint64 Low() const { return fLow; }
	constexpr uint64 High() const { return fHigh; }
	constexpr bool Includes(const unicode_block& other) const
	{
		return (fLow & other.fLow) == other.fLow && (fHigh & other.fHigh) == other.fHigh;
	}
	constexpr bool IsEmpty() const { return fLow == 0 && fHigh == 0; }
	constexpr unicode_block operator&(const unicode_block& o) const
	{
		return unicode_block(fLow & o.fLow, fHigh & o.fHigh);
	}
	constexpr unicode_block operator|(const unicode_block& o) const
	{
		return unicode_block(fLow | o.fLow, fHigh | o.fHigh);
	}
	constexpr bool operator==(const unicode_block& o) const
	{
		return fLow == o.fLow && fHigh == o.fHigh;
	}
	constexpr bool operator!=(const unicode_block& o) const { return !(*this == o); }

private:
	uint64 fLow = 0;
	uint64 fHigh = 0;
};

constexpr unicode_block B_BASIC_LATIN_BLOCK = unicode_block::Bit(0);
constexpr unicode_block B_LATIN1_SUPPLEMENT_BLOCK = unicode_block::Bit(1);
constexpr unicode_block B_GREEK_BLOCK = unicode_block::Bit(7);
constexpr unicode_block B_CYRILLIC_BLOCK = unicode_block::Bit(9);
constexpr unicode_block B_CJK_SYMBOLS_PUNCTUATION_BLOCK = unicode_block::Bit(48);
constexpr unicode_block B_HIRAGANA_BLOCK = unicode_block::Bit(49);
constexpr unicode_block B_KATAKANA_BLOCK = unicode_block::Bit(50);
// U+3300..U+33FF.
constexpr unicode_block B_CJK_COMPATIBILITY_BLOCK = unicode_block::Bit(55);
constexpr unicode_block B_CJK_UNIFIED_IDEOGRAPHS_BLOCK = unicode_block::Bit(59);

class TextLayout;

// One rendered glyph as DrawString needs it: 8-bit coverage rows, placed
// relative to the pen on the baseline (left and top are offsets to the
// bitmap's top-left pixel; top is negative above the baseline). A colour
// glyph (an emoji) also has its own pixels, 0xAARRGGBB with straight alpha,
// which are drawn instead of the high colour.
struct glyph_image {
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	int32 pitch = 0;
	const uint8* coverage = nullptr;
	const uint32* color = nullptr;
};

class BFont {
public:
	// A copy of the plain font.
	BFont();
	BFont(const BFont& other) = default;
	explicit BFont(const BFont* other);
	BFont& operator=(const BFont& other) = default;
	// Lazy: nothing is looked up until the font is used.
	constexpr BFont(const char* family, uint16 face, float size)
	    : fFace(face)
	    , fSize(size)
	{
		int i = 0;
		for (; family != nullptr && family[i] != '\0' && i < int(sizeof(fFamily)) - 1; i++)
			fFamily[i] = family[i];
		fFamily[i] = '\0';
	}

	bool operator==(const BFont& other) const;
	bool operator!=(const BFont& other) const { return !(*this == other); }

	// Sizes are clamped to 1..1000 pixels.
	void SetSize(float size);
	float Size() const { return fSize; }
	// B_BOLD_FACE and B_ITALIC_FACE choose the style; B_REGULAR_FACE clears both.
	void SetFace(uint16 face);
	uint16 Face() const { return fFace; }
	// A fontconfig family name or generic name ("sans-serif", "monospace").
	void SetFamily(const char* family);
	const char* Family() const { return fFamily; }
	// The family and style of the file the request resolved to.
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	// Widths in pixels of the shaped text; length counts bytes and stops
	// early at a NUL.
	// Invalid UTF-8 measures as U+FFFD per bad byte, never past the end.
	float StringWidth(const char* utf8) const;
	float StringWidth(const char* utf8, int32 length) const;
	void GetHeight(font_height* height) const;
	// The blocks the resolved font covers (its OS/2 table, or its character
	// map when the table is missing). Fallback fonts do not count.
	unicode_block Blocks() const;
	// Whether every character of the text can be drawn, counting fallback
	// fonts.
	bool CanDraw(const char* utf8) const;

	// The text shaped and put in visual order (bidi runs, kerning, joined
	// letters, marks, colour emoji the height of the line), with fonts
	// chosen per cluster. Kept in a cache per text and font, so measuring
	// and drawing the same text again costs a look-up.
	std::shared_ptr<const TextLayout> Layout(const char* utf8, int32 length) const;

	// Calls draw with each glyph of Layout() and the pen x (relative to the
	// start) at which it sits; returns the advance. For painters.
	float RenderString(const char* utf8, int32 length,
	    const std::function<void(const glyph_image&, float penX)>& draw) const;

private:
	font_family fFamily = "sans-serif";
	uint16 fFace = B_REGULAR_FACE;
	float fSize = 12;
};

// The system fonts: sans-serif regular and bold, monospace; all 12 pixels.
extern const BFont* const be_plain_font;
extern const BFont* const be_bold_font;
extern const BFont* const be_fixed_font;
