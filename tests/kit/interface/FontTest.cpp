/*
 * Tests measuring and drawing text with the three system fonts and with fonts built by request.
 * Most checks compare two ways to the same answer: a prefix against a shorter string, the drawn
 * advance against the measured width, or a changed font against a system font. The drawing tests
 * render on a small canvas and inspect its pixels. The last test runs measuring and drawing on
 * four threads and compares them with widths taken beforehand on one.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <interface/Font.h>
#include <interface/Painter.h>

#include "PainterTestSupport.h"

namespace {

// Three characters of three UTF-8 bytes each, which lets the tests below cut one in the middle.
const char* const kJapanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"; // 日本語

TEST(FontTest, SystemFontsAreTwelvePixelsAndResolve)
{
	// Equality compares what was asked for, so the family and style are read back through
	// GetFamilyAndStyle to see that a real font was found.
	for (const BFont* font : { be_plain_font, be_bold_font, be_fixed_font }) {
		EXPECT_EQ(12.0f, font->Size());
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		EXPECT_GT(std::strlen(family), 0u) << font->Family();
	}
	font_family family;
	font_style style;
	be_bold_font->GetFamilyAndStyle(&family, &style);
	EXPECT_NE(nullptr, std::strstr(style, "Bold")) << style;
	EXPECT_EQ(BFont(), *be_plain_font);
	EXPECT_NE(*be_plain_font, *be_bold_font);
}

TEST(FontTest, StringWidthGrowsWithTheText)
{
	const char* texts[] = { "", "i", "ii", "iiW", "iiW iiW", "iiW iiW Hello" };
	// Starts below zero so that the empty string, with width 0, passes the strict comparison too.
	float previous = -1;
	for (const char* text : texts) {
		float width = be_plain_font->StringWidth(text);
		EXPECT_GT(width, previous) << '"' << text << '"';
		previous = width;
	}
	EXPECT_EQ(0.0f, be_plain_font->StringWidth(""));
	EXPECT_EQ(0.0f, be_plain_font->StringWidth(nullptr));
}

TEST(FontTest, LengthMeasuresAPrefixAndStopsAtNul)
{
	const char* text = "Hello World";
	// Runs from 0 up to the full 11 bytes, so both the empty prefix and the whole text are
	// covered.
	for (int32 length = 0; length <= 11; length++) {
		EXPECT_EQ(be_plain_font->StringWidth(std::string(text, size_t(length)).c_str()),
		    be_plain_font->StringWidth(text, length))
		    << length;
	}
	const char withNul[] = "ab\0cd";
	// The length of 5 reaches past the inner NUL to "cd", yet the measuring has to stop after
	// "ab".
	EXPECT_EQ(be_plain_font->StringWidth("ab"), be_plain_font->StringWidth(withNul, 5));
	// A negative length counts as no text, not as "up to the NUL".
	EXPECT_EQ(0.0f, be_plain_font->StringWidth("abc", -4));
}

TEST(FontTest, BadUtf8MeasuresAsReplacementCharacters)
{
	// These three bytes are U+FFFD, the replacement character.
	float replacement = be_plain_font->StringWidth("\xef\xbf\xbd");
	ASSERT_GT(replacement, 0);
	// Each byte of a bad sequence becomes one replacement character, so a cut-off sequence of two
	// bytes measures as two and a five-byte form as five. Skipping a whole bad sequence as one
	// unit would make these widths too small.
	struct Case {
		const char* text;
		int32 replacements;
	} cases[] = {
		{ "\xff", 1 },
		{ "\x80\x80", 2 },
		{ "\xe6\x97", 2 }, // cut off
		{ "\xc0\xaf", 2 }, // overlong
		{ "\xed\xa0\x80", 3 }, // a surrogate
		{ "\xf8\x88\x80\x80\x80", 5 },
	};
	for (const Case& c : cases) {
		EXPECT_FLOAT_EQ(replacement * c.replacements, be_plain_font->StringWidth(c.text))
		    << testing::PrintToString(std::string(c.text));
	}
	// A sequence cut off by the length is not read past it.
	EXPECT_FLOAT_EQ(replacement, be_plain_font->StringWidth(kJapanese, 1));
}

TEST(FontTest, SizeScalesWidthAndHeight)
{
	BFont big(be_plain_font);
	big.SetSize(24);
	EXPECT_EQ(24.0f, big.Size());
	float small = be_plain_font->StringWidth("Hello World");
	float large = big.StringWidth("Hello World");
	// Twice the size gives about twice the width. The tolerance leaves room for glyph widths that
	// do not scale exactly.
	EXPECT_NEAR(2.0, large / small, 0.2);

	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_GT(height.ascent, height.descent);
	EXPECT_GT(height.descent, 0);
	EXPECT_GE(height.leading, 0);
	// Ascent and descent together must come to between 8 and 16 pixels for the 12 pixel font.
	EXPECT_NEAR(12, height.ascent + height.descent, 4);

	BFont broken;
	// Sizes are held between 1 and 1000: -5 becomes 1 and a thousand million becomes 1000.
	broken.SetSize(-5);
	EXPECT_EQ(1.0f, broken.Size());
	broken.SetSize(1e9f);
	EXPECT_EQ(1000.0f, broken.Size());
}

TEST(FontTest, DrawStringAdvancesByTheStringWidth)
{
	for (const BFont* font : { be_plain_font, be_bold_font, be_fixed_font }) {
		for (const char* text : { "Hello", "People.zem", "W i", kJapanese }) {
			Canvas canvas(200, 30);
			canvas.painter.SetFont(*font);
			float advance = canvas.painter.DrawString(text, BPoint(5, 20));
			// Compared without a tolerance: a caller may place the next piece of text by either
			// number, so drawing and measuring have to add up the same advances.
			EXPECT_EQ(font->StringWidth(text), advance) << text;
		}
	}
}

TEST(FontTest, TextPutsDarkPixelsInsideItsBox)
{
	const rgb_color white = { 255, 255, 255, 255 };
	Canvas canvas(120, 30, white);
	canvas.painter.SetHighColor(make_color(0, 0, 0));
	BPoint where(10, 20);
	float width = canvas.painter.DrawString("Hello", where);
	font_height height;
	be_plain_font->GetHeight(&height);
	int32 dark = 0;
	for (int32 y = 0; y < canvas.height; y++) {
		for (int32 x = 0; x < canvas.width; x++) {
			rgb_color c = canvas.ColorAt(x, y);
			if (c == white)
				continue;
			// The point is on the baseline and y grows downwards, so the ascent is subtracted and
			// the descent added. One pixel of slack on each side allows for soft glyph edges.
			bool inside = x >= where.x - 1 && x <= where.x + width + 1
			    && y >= where.y - height.ascent - 1 && y <= where.y + height.descent + 1;
			EXPECT_TRUE(inside) << x << ", " << y;
			if (c.red < 80)
				dark++;
		}
	}
	EXPECT_GT(dark, 20);
	// Anti-aliased: some edge pixels are neither white nor black.
	bool grey = false;
	// Black on white keeps the three channels equal, so red alone can stand for the brightness.
	for (auto [x, y] : canvas.Painted())
		grey = grey || (canvas.ColorAt(x, y).red > 40 && canvas.ColorAt(x, y).red < 215);
	EXPECT_TRUE(grey);
}

TEST(FontTest, TextIsBlendedInTheHighColour)
{
	Canvas canvas(40, 20, make_color(255, 255, 255));
	// Red on white has 255 in the red channel at both ends, so a correct blend of any strength
	// leaves it at 255, while green and blue fall together.
	canvas.painter.SetHighColor(make_color(255, 0, 0));
	canvas.painter.DrawString("H", BPoint(2, 15));
	ASSERT_FALSE(canvas.Painted().empty());
	for (auto [x, y] : canvas.Painted()) {
		rgb_color c = canvas.ColorAt(x, y);
		EXPECT_EQ(255, c.red) << x << ", " << y;
		EXPECT_EQ(c.green, c.blue) << x << ", " << y;
	}
}

// The glyphs of each character alone, drawn at the same place.
std::vector<std::vector<uint32>>
DrawEach(const std::vector<std::string>& characters)
{
	std::vector<std::vector<uint32>> drawings;
	for (const std::string& character : characters) {
		// A fresh canvas and the same position each time, so that two drawings differ just where
		// their glyphs do.
		Canvas canvas(30, 30, make_color(255, 255, 255));
		canvas.painter.SetHighColor(make_color(0, 0, 0));
		canvas.painter.DrawString(character.c_str(), BPoint(2, 20));
		drawings.push_back(canvas.pixels);
	}
	return drawings;
}

TEST(FontTest, JapaneseDrawsThroughFallbackFonts)
{
	EXPECT_TRUE(be_plain_font->CanDraw(kJapanese));
	// More than half the 12 pixel font size for each of the three characters on average.
	EXPECT_GT(be_plain_font->StringWidth(kJapanese), 3 * 6);
	// Three different glyphs, not three copies of a missing-glyph box.
	auto drawings = DrawEach({ "\xe6\x97\xa5", "\xe6\x9c\xac", "\xe8\xaa\x9e" });
	std::vector<uint32> blank(drawings[0].size(), PixelFromColor(make_color(255, 255, 255)));
	for (const auto& drawing : drawings)
		EXPECT_NE(blank, drawing);
	EXPECT_NE(drawings[0], drawings[1]);
	EXPECT_NE(drawings[1], drawings[2]);
	EXPECT_NE(drawings[0], drawings[2]);
}

// One missing character is enough to refuse the whole string: the "a" before it can be drawn, but
// the answer is still false.
TEST(FontTest, CanDrawIsFalseForCharactersNoFontHas)
{
	// A private-use character no installed font is expected to carry.
	EXPECT_FALSE(be_plain_font->CanDraw("a\xf3\xbf\xbf\xbd"));
	EXPECT_TRUE(be_plain_font->CanDraw("plain ASCII"));
}

TEST(FontTest, UnicodeBlockBitsFollowTheOs2Layout)
{
	// Bit 55 is bit 23 of the second 32-bit word.
	EXPECT_EQ(uint64(1) << 55, B_CJK_COMPATIBILITY_BLOCK.Low());
	EXPECT_EQ(0u, B_CJK_COMPATIBILITY_BLOCK.High());
	EXPECT_EQ(uint32(1) << 23, uint32(B_CJK_COMPATIBILITY_BLOCK.Low() >> 32));
	// The second constructor argument is the high half, so its lowest bit is bit 64 of the 128.
	EXPECT_EQ(unicode_block(0, 1), unicode_block::Bit(64));
	// Bit numbers outside 0 to 127 give the empty set. Shifting a 64-bit value by them would be
	// undefined.
	EXPECT_TRUE(unicode_block::Bit(128).IsEmpty());
	EXPECT_TRUE(unicode_block::Bit(-1).IsEmpty());

	unicode_block both = B_BASIC_LATIN_BLOCK | B_HIRAGANA_BLOCK;
	EXPECT_TRUE(both.Includes(B_HIRAGANA_BLOCK));
	// The empty set is part of every set, while a smaller set does not include a larger one.
	EXPECT_TRUE(both.Includes(unicode_block()));
	EXPECT_FALSE(B_HIRAGANA_BLOCK.Includes(both));
	EXPECT_EQ(B_HIRAGANA_BLOCK, both & B_HIRAGANA_BLOCK);
	EXPECT_TRUE((both & B_CJK_COMPATIBILITY_BLOCK).IsEmpty());
}

TEST(FontTest, BlocksOfTheSystemAndJapaneseFonts)
{
	for (const BFont* font : { be_plain_font, be_bold_font, be_fixed_font }) {
		unicode_block blocks = font->Blocks();
		EXPECT_TRUE(blocks.Includes(B_BASIC_LATIN_BLOCK | B_LATIN1_SUPPLEMENT_BLOCK))
		    << font->Family();
	}
	BFont japanese("IPAGothic", B_REGULAR_FACE, 12);
	font_family family;
	japanese.GetFamilyAndStyle(&family, nullptr);
	// Asking for a family does not promise it. Without the font another one answers, and its
	// blocks would say nothing about Japanese coverage, so the resolved name decides whether to go
	// on.
	if (std::strstr(family, "IPA") == nullptr)
		GTEST_SKIP() << "no IPA font installed";
	unicode_block blocks = japanese.Blocks();
	EXPECT_TRUE(
	    blocks.Includes(B_HIRAGANA_BLOCK | B_KATAKANA_BLOCK | B_CJK_UNIFIED_IDEOGRAPHS_BLOCK));
	EXPECT_TRUE(blocks.Includes(B_CJK_COMPATIBILITY_BLOCK));
}

TEST(FontTest, FaceAndFamilyChangeTheRequest)
{
	BFont font;
	font.SetFace(B_BOLD_FACE);
	EXPECT_EQ(*be_bold_font, font);
	// Regular wins when both bits are given, so the font is plain again. The comparison with the
	// fixed font below relies on that, because the face stays set when the family changes.
	font.SetFace(B_REGULAR_FACE | B_BOLD_FACE);
	EXPECT_EQ(*be_plain_font, font);
	font.SetFamily("monospace");
	EXPECT_EQ(*be_fixed_font, font);
	EXPECT_EQ(font.StringWidth("iiii"), font.StringWidth("WWWW"));
	// An unknown family has to fall back to some usable font instead of measuring nothing.
	font.SetFamily("no such family at all");
	EXPECT_GT(font.StringWidth("still measured"), 0);
}

TEST(FontTest, ConcurrentMeasuringAndDrawingAgree)
{
	const std::vector<std::string> texts = { "Hello", "People.zem", kJapanese, "W i d e" };
	// Measured before the threads start, as the reference for the rounds that use the plain font.
	std::vector<float> expected;
	for (const std::string& text : texts)
		expected.push_back(be_plain_font->StringWidth(text.c_str()));

	auto work = [&](int seed) {
		bool agreed = true;
		BFont font(be_plain_font);
		// Seeds 0 to 3 give sizes 10, 12, 14 and 10, so the threads use different sizes at once
		// and two of them share one.
		font.SetSize(10 + seed % 3 * 2);
		for (int round = 0; round < 100; round++) {
			// The seed shifts the starting text, so in the same round the four threads work on
			// different texts.
			const std::string& text = texts[size_t(round + seed) % texts.size()];
			Canvas canvas(160, 24);
			canvas.painter.SetFont(round % 2 == 0 ? *be_plain_font : font);
			float drawn = canvas.painter.DrawString(text.c_str(), BPoint(1, 18));
			float measured = canvas.painter.Font().StringWidth(text.c_str());
			agreed = agreed && drawn == measured;
			if (round % 2 == 0)
				agreed = agreed && drawn == expected[size_t(round + seed) % texts.size()];
		}
		return agreed;
	};
	std::vector<std::future<bool>> workers;
	for (int i = 0; i < 4; i++)
		workers.push_back(std::async(std::launch::async, work, i));
	for (auto& worker : workers) {
		// The reaper: a deadlock ends the program instead of hanging it.
		if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
			std::fprintf(stderr, "reaper: font workers did not finish\n");
			// Returning would not help, since the destructor of a future from std::async waits for
			// its task.
			std::abort();
		}
		EXPECT_TRUE(worker.get());
	}
}

} // namespace
