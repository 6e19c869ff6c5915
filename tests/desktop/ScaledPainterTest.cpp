// A painter at a scale of 2 or 3 draws exactly what it draws at 1, each
// pixel as a block: shapes, patterns, drawing modes, bitmaps, clipping.
// Text is the exception: it is rendered at the larger size.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Painter.h>
#include <interface/Shape.h>
#include <server/DisplayScale.h>

namespace {

constexpr int32 kWidth = 24;
constexpr int32 kHeight = 18;
constexpr uint32 kBackground = 0xff0a141e;

using Drawing = std::function<void(Painter&)>;

struct Picture {
	int32 width;
	int32 height;
	std::vector<uint32> pixels;

	uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Draws on a logical canvas at the scale, clipped to the logical
// rectangles given (the whole canvas when none).
Picture
Render(int32 scale, const Drawing& draw, const std::vector<BRect>& clip = {}, int32 width = kWidth,
    int32 height = kHeight)
{
	Picture picture { width * scale, height * scale, {} };
	picture.pixels.assign(size_t(picture.width) * size_t(picture.height), kBackground);
	Painter painter(picture.pixels.data(), picture.width, picture.height, picture.width * 4);
	painter.SetScale(scale);
	if (!clip.empty()) {
		std::vector<BRect> bufferClip;
		for (BRect rect : clip)
			bufferClip.push_back(ScaledRect(rect, scale));
		painter.SetClipRects(bufferClip);
	}
	painter.SetHighColor(make_color(200, 100, 0));
	painter.SetLowColor(make_color(0, 50, 250));
	draw(painter);
	return picture;
}

// The first buffer pixel of the scaled picture that is not its logical
// pixel of the plain one, as text; empty when every block matches.
std::string
FirstBlockDifference(const Picture& plain, const Picture& scaled, int32 scale)
{
	for (int32 y = 0; y < scaled.height; y++) {
		for (int32 x = 0; x < scaled.width; x++) {
			uint32 expected = plain.At(x / scale, y / scale);
			if (scaled.At(x, y) != expected) {
				char text[128];
				snprintf(text, sizeof(text), "buffer pixel %d,%d is %08x, logical %d,%d is %08x", x,
				    y, scaled.At(x, y), x / scale, y / scale, expected);
				return text;
			}
		}
	}
	return "";
}

BBitmap
CheckerBitmap()
{
	// Palette indices with the transparent index in one corner.
	BBitmap bitmap(BRect(0, 0, 3, 2), B_CMAP8);
	const uint8 indices[] = { 0, 63, 40, 255, 63, 0, 100, 40, 249, 125, 197, 0 };
	for (int32 row = 0; row < 3; row++)
		bitmap.SetBits(indices + ptrdiff_t(row) * 4, 4, row * bitmap.BytesPerRow(), B_CMAP8);
	return bitmap;
}

struct DrawingCase {
	const char* name;
	Drawing draw;
	std::vector<BRect> clip;
};

std::vector<DrawingCase>
DrawingCases()
{
	return {
		{ "filled rectangle", [](Painter& p) { p.FillRect(BRect(2, 3, 9, 7)); }, {} },
		{ "stroked rectangle, pen 1", [](Painter& p) { p.StrokeRect(BRect(1, 1, 12, 9)); }, {} },
		{ "stroked rectangle, pen 3",
		    [](Painter& p) {
		        p.SetPenSize(3);
		        p.StrokeRect(BRect(2, 2, 20, 15));
		    },
		    {} },
		{ "shallow and steep lines",
		    [](Painter& p) {
		        p.StrokeLine(BPoint(0, 0), BPoint(23, 7));
		        p.StrokeLine(BPoint(3, 17), BPoint(8, 0));
		    },
		    {} },
		{ "line with a wide pen",
		    [](Painter& p) {
		        p.SetPenSize(2);
		        p.StrokeLine(BPoint(2, 15), BPoint(20, 3));
		    },
		    {} },
		{ "line far off the canvas",
		    [](Painter& p) { p.StrokeLine(BPoint(-5000, 9), BPoint(5000, 11)); }, {} },
		{ "pattern, aligned to logical pixels",
		    [](Painter& p) { p.FillRect(BRect(1, 1, 17, 11), B_MIXED_COLORS); }, {} },
		{ "polygon",
		    [](Painter& p) {
		        const BPoint points[] = { BPoint(2, 16), BPoint(11, 1), BPoint(21, 14) };
		        p.FillPolygon(points, 3);
		    },
		    {} },
		{ "ellipses",
		    [](Painter& p) {
		        p.FillEllipse(BRect(1, 1, 10, 8));
		        p.SetPenSize(2);
		        p.StrokeEllipse(BRect(9, 4, 22, 16));
		    },
		    {} },
		{ "shape",
		    [](Painter& p) {
		        BShape shape;
		        shape.MoveTo(BPoint(3, 3));
		        shape.LineTo(BPoint(18, 5));
		        shape.LineTo(BPoint(9, 15));
		        shape.Close();
		        p.StrokeShape(shape);
		    },
		    {} },
		{ "inverting over drawing",
		    [](Painter& p) {
		        p.FillRect(BRect(0, 0, 11, 17));
		        p.InvertRect(BRect(6, 4, 19, 12));
		    },
		    {} },
		{ "blending",
		    [](Painter& p) {
		        p.FillRect(BRect(0, 0, 11, 17));
		        p.SetDrawingMode(B_OP_BLEND);
		        p.SetHighColor(make_color(0, 255, 0));
		        p.FillRect(BRect(6, 4, 19, 12));
		    },
		    {} },
		{ "origin and a pushed clip",
		    [](Painter& p) {
		        p.SetOrigin(BPoint(5, 4));
		        p.PushClip(BRect(0, 0, 8, 6));
		        p.FillRect(BRect(-3, -3, 30, 30));
		        p.PopClip();
		        p.StrokeLine(BPoint(0, 10), BPoint(15, 10));
		    },
		    {} },
		{ "clip rectangles",
		    [](Painter& p) {
		        p.FillRect(BRect(0, 0, 23, 17));
		        p.SetPenSize(3);
		        p.StrokeLine(BPoint(0, 17), BPoint(23, 0));
		    },
		    { BRect(2, 2, 7, 5), BRect(10, 8, 20, 16) } },
		{ "palette bitmap over drawing",
		    [](Painter& p) {
		        BBitmap bitmap = CheckerBitmap();
		        p.FillRect(BRect(0, 0, 23, 17), B_MIXED_COLORS);
		        p.SetDrawingMode(B_OP_OVER);
		        p.DrawBitmap(&bitmap, BPoint(3, 2));
		    },
		    {} },
		{ "palette bitmap enlarged",
		    [](Painter& p) {
		        BBitmap bitmap = CheckerBitmap();
		        p.DrawBitmap(&bitmap, bitmap.Bounds(), BRect(1, 1, 16, 12));
		    },
		    {} },
	};
}

TEST(ScaledPainterTest, EveryPixelBecomesABlock)
{
	for (const DrawingCase& drawing : DrawingCases()) {
		Picture plain = Render(1, drawing.draw, drawing.clip);
		for (int32 scale : { 2, 3 }) {
			Picture scaled = Render(scale, drawing.draw, drawing.clip);
			EXPECT_EQ(FirstBlockDifference(plain, scaled, scale), "")
			    << drawing.name << " at scale " << scale;
		}
	}
}

// The inclusive rule at scale 2: the logical rectangle 3..5 covers buffer
// pixels 6..11 and nothing next to them.
TEST(ScaledPainterTest, ARectangleCoversItsBlocksInclusively)
{
	Picture picture = Render(2, [](Painter& p) { p.FillRect(BRect(3, 2, 5, 4)); });
	const uint32 high = PixelFromColor(make_color(200, 100, 0));
	struct Probe {
		int32 x, y;
		bool painted;
	};
	const Probe probes[] = {
		{ 6, 4, true },
		{ 11, 9, true },
		{ 6, 9, true },
		{ 11, 4, true },
		{ 5, 4, false },
		{ 12, 4, false },
		{ 6, 3, false },
		{ 6, 10, false },
	};
	for (const Probe& probe : probes) {
		EXPECT_EQ(picture.At(probe.x, probe.y) == high, probe.painted)
		    << "buffer pixel " << probe.x << "," << probe.y;
	}
}

// A buffer whose size is not a multiple of the scale: the last logical
// pixel is drawn as far as it shows, and nothing is written past the end.
TEST(ScaledPainterTest, APartlyShownLastPixelIsDrawnAsFarAsItShows)
{
	std::vector<uint32> pixels(5 * 3 + 1, kBackground);
	const uint32 guard = 0x12345678;
	pixels.back() = guard;
	Painter painter(pixels.data(), 5, 3, 5 * 4);
	painter.SetScale(2);
	painter.SetHighColor(make_color(255, 255, 255));
	painter.FillRect(BRect(0, 0, 10, 10));
	painter.StrokeLine(BPoint(0, 1), BPoint(2, 1));
	for (int32 i = 0; i < 15; i++)
		EXPECT_EQ(pixels[size_t(i)], 0xffffffff) << "pixel " << i;
	EXPECT_EQ(pixels.back(), guard);
}

TEST(ScaledPainterTest, ScaleIsKeptInItsRange)
{
	std::vector<uint32> pixels(4, kBackground);
	Painter painter(pixels.data(), 2, 2, 8);
	const std::pair<int32, int32> cases[] = { { 0, 1 }, { -3, 1 }, { 2, 2 },
		{ kMaxPainterScale, kMaxPainterScale }, { 99, kMaxPainterScale } };
	for (auto [asked, kept] : cases) {
		painter.SetScale(asked);
		EXPECT_EQ(painter.Scale(), kept) << "asked for " << asked;
	}
}

// The ink of a string: its bounding box and whether any block of scale x
// scale pixels inside it holds more than one value.
struct Ink {
	BRect box;
	bool finerThanBlocks = false;
};

Ink
InkOf(const Picture& picture, int32 scale)
{
	Ink ink;
	for (int32 y = 0; y < picture.height; y++) {
		for (int32 x = 0; x < picture.width; x++) {
			if (picture.At(x, y) == kBackground)
				continue;
			ink.box = ink.box | BRect(x, y, x, y);
			if (picture.At(x, y) != picture.At(x - x % scale, y - y % scale))
				ink.finerThanBlocks = true;
		}
	}
	return ink;
}

TEST(ScaledPainterTest, TextIsRenderedAtTheLargerSizeInTheSamePlace)
{
	const char* text = "Ag Wy";
	float plainAdvance = 0;
	float scaledAdvance = 0;
	Picture plain = Render(1, [&](Painter& p) {
		p.SetHighColor(make_color(255, 255, 255));
		plainAdvance = p.DrawString(text, BPoint(2, 13));
	});
	Picture scaled = Render(2, [&](Painter& p) {
		p.SetHighColor(make_color(255, 255, 255));
		scaledAdvance = p.DrawString(text, BPoint(2, 13));
	});
	// Layout measures in logical pixels, so the advance does not change.
	EXPECT_EQ(scaledAdvance, plainAdvance);
	EXPECT_EQ(scaledAdvance, BFont().StringWidth(text));
	Ink small = InkOf(plain, 1);
	Ink large = InkOf(scaled, 2);
	ASSERT_TRUE(small.box.IsValid());
	ASSERT_TRUE(large.box.IsValid());
	// Twice as large, give or take the hinting of each size.
	EXPECT_NEAR(large.box.Width() + 1, 2 * (small.box.Width() + 1), 4);
	EXPECT_NEAR(large.box.Height() + 1, 2 * (small.box.Height() + 1), 4);
	EXPECT_NEAR(large.box.left, 2 * small.box.left, 2);
	EXPECT_NEAR(large.box.bottom, 2 * small.box.bottom + 1, 2);
	// Not the small text blown up: its edges are finer than a block.
	EXPECT_TRUE(large.finerThanBlocks);
}

// Each glyph sits where the text's own size puts it, so a long line ends
// where layout measured it to end, not where the larger size's rounding
// would take it.
TEST(ScaledPainterTest, ALongLineEndsWhereItsLayoutEnds)
{
	const char* text = "The quick brown fox jumps over the lazy dog, twice: the quick brown fox";
	auto draw = [&](Painter& p) {
		p.SetHighColor(make_color(255, 255, 255));
		p.DrawString(text, BPoint(1, 12));
	};
	const int32 width = int32(BFont().StringWidth(text)) + 4;
	Ink plain = InkOf(Render(1, draw, {}, width, 16), 1);
	for (int32 scale : { 2, 3 }) {
		Ink scaled = InkOf(Render(scale, draw, {}, width, 16), scale);
		EXPECT_NEAR(scaled.box.right, scale * plain.box.right + scale - 1, scale + 1)
		    << "scale " << scale;
	}
}

} // namespace
