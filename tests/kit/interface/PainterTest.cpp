/*
 * Checks the painter pixel by pixel on small canvases: filled and stroked shapes, drawing modes,
 * clipping and bitmaps. A typical test sets up the painter state, draws once, and then tests
 * chosen pixels together with the total number painted, so that both missing and stray pixels are
 * found. The expected numbers follow from coordinates that name pixels, with both ends included.
 * Later tests draw bitmaps through a palette, with transparency and with scaling, and feed the
 * painter unusable input.
 */
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include <interface/Bitmap.h>
#include <interface/Painter.h>
#include <interface/Screen.h>
#include <interface/Shape.h>

#include "PainterTestSupport.h"

namespace {

struct PixelCase {
	int32 x;
	int32 y;
	bool painted;
};

// Prints the whole canvas with a failure, since one wrong pixel seldom shows how a shape went
// wrong.
void
ExpectPixels(const Canvas& canvas, const std::vector<PixelCase>& cases)
{
	for (const PixelCase& c : cases) {
		EXPECT_EQ(c.painted, !canvas.IsBackground(c.x, c.y))
		    << "pixel " << c.x << ", " << c.y << "\n"
		    << canvas.Art();
	}
}

TEST(PainterTest, FillRectCoversBothEdgesInclusive)
{
	Canvas canvas(10, 10);
	canvas.painter.FillRect(BRect(2, 3, 5, 7));
	ExpectPixels(canvas,
	    {
	        { 2, 3, true },
	        { 5, 3, true },
	        { 2, 7, true },
	        { 5, 7, true }, // the corners
	        { 1, 3, false },
	        { 6, 3, false },
	        { 2, 2, false },
	        { 2, 8, false }, // just outside
	        { 1, 7, false },
	        { 6, 7, false },
	        { 5, 2, false },
	        { 5, 8, false },
	    });
	// Four columns (2 to 5) by five rows (3 to 7). The count catches stray pixels that the list
	// above does not look at.
	EXPECT_EQ(canvas.Painted().size(), size_t(4 * 5));
}

TEST(PainterTest, CoordinatesRoundToTheNearestPixel)
{
	// Halves round up: 3.5 becomes 4 while 3.49 becomes 3, and 0.5 becomes 1 while -0.4 becomes 0.
	struct Case {
		BRect rect;
		clipping_rect pixels;
	} cases[] = {
		{ BRect(1.4f, 1.6f, 3.5f, 3.49f), { 1, 2, 4, 3 } },
		{ BRect(-0.4f, -0.6f, 0.4f, 0.5f), { 0, -1, 0, 1 } },
		{ BRect(2, 2, 2, 2), { 2, 2, 2, 2 } },
	};
	for (const Case& c : cases) {
		Canvas canvas(8, 8);
		canvas.painter.SetOrigin(BPoint(2, 2));
		// The shift by -2 cancels the origin, so the buffer coordinates are those in the table. It
		// also makes the order matter: 0.5 arrives as -1.5, and rounding that away from zero
		// before adding the origin would give 0 instead of 1.
		canvas.painter.FillRect(c.rect.OffsetByCopy(-2, -2));
		std::set<std::pair<int32, int32>> expected;
		// Starts at 0 because the part above or left of the buffer cannot be painted. The second
		// case rounds to rows -1 to 1, of which 0 and 1 remain.
		for (int32 y = std::max(0, c.pixels.top); y <= c.pixels.bottom; y++)
			for (int32 x = std::max(0, c.pixels.left); x <= c.pixels.right; x++)
				expected.emplace(x, y);
		auto painted = canvas.Painted();
		std::set<std::pair<int32, int32>> actual(painted.begin(), painted.end());
		EXPECT_EQ(expected, actual) << c.rect.left << ", " << c.rect.top << ", " << c.rect.right
		                            << ", " << c.rect.bottom << "\n"
		                            << canvas.Art();
	}
}

TEST(PainterTest, OriginMovesViewCoordinates)
{
	Canvas canvas(12, 12);
	canvas.painter.SetOrigin(BPoint(7, 4));
	// View pixels 0 to 1 become 7 to 8 across and 4 to 5 down.
	canvas.painter.FillRect(BRect(0, 0, 1, 1));
	ExpectPixels(canvas,
	    { { 7, 4, true }, { 8, 5, true }, { 6, 4, false }, { 9, 5, false }, { 7, 3, false } });
	EXPECT_EQ(canvas.Painted().size(), size_t(4));
}

TEST(PainterTest, InvalidRectanglesDrawNothing)
{
	Canvas canvas(8, 8);
	// The right edge is just one less than the left, the nearest a rectangle can come to being
	// valid. The next one has the same with bottom and top.
	canvas.painter.FillRect(BRect(5, 2, 4, 6));
	canvas.painter.StrokeRect(BRect(2, 5, 6, 4));
	canvas.painter.FillRect(BRect());
	EXPECT_TRUE(canvas.Painted().empty()) << canvas.Art();
}

TEST(PainterTest, StrokeRectFrameGrowsInwardWithThePen)
{
	// The outer edge stays on the rectangle whatever the pen, and the frame thickens towards the
	// inside. With a pen of 2 the pixels at 1 and 2 are painted and the hole starts at 3.
	struct Case {
		float pen;
		std::vector<PixelCase> pixels;
	} cases[] = {
		{ 1,
		    { { 1, 1, true }, { 8, 1, true }, { 1, 6, true }, { 8, 6, true }, { 2, 2, false },
		        { 7, 5, false }, { 0, 1, false }, { 9, 6, false }, { 1, 0, false },
		        { 8, 7, false } } },
		{ 2,
		    { { 1, 1, true }, { 2, 2, true }, { 7, 5, true }, { 8, 6, true }, { 3, 3, false },
		        { 6, 4, false }, { 2, 4, true }, { 7, 3, true }, { 0, 0, false },
		        { 9, 7, false } } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.pen);
		Canvas canvas(10, 8);
		canvas.painter.SetPenSize(c.pen);
		canvas.painter.StrokeRect(BRect(1, 1, 8, 6));
		ExpectPixels(canvas, c.pixels);
	}
}

TEST(PainterTest, StrokeRectTooSmallForItsFrameIsFilled)
{
	Canvas canvas(8, 8);
	canvas.painter.SetPenSize(2);
	canvas.painter.StrokeRect(BRect(1, 1, 3, 3));
	// Two pixels from each side need four, but the rectangle has three, so no hole is left and all
	// 3 by 3 pixels are painted.
	EXPECT_EQ(canvas.Painted().size(), size_t(9)) << canvas.Art();
}

TEST(PainterTest, StrokeLineIncludesBothEndsAndOnePixelPerStep)
{
	struct Case {
		BPoint from;
		BPoint to;
	} cases[] = {
		{ BPoint(1, 1), BPoint(8, 1) },
		{ BPoint(3, 7), BPoint(3, 0) },
		{ BPoint(0, 0), BPoint(7, 3) },
		{ BPoint(7, 7), BPoint(1, 2) },
		{ BPoint(2, 2), BPoint(2, 2) },
		{ BPoint(0, 7), BPoint(7, 0) },
	};
	for (const Case& c : cases) {
		Canvas canvas(9, 9);
		canvas.painter.StrokeLine(c.from, c.to);
		std::string where = std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " -> "
		    + std::to_string(c.to.x) + "," + std::to_string(c.to.y) + "\n" + canvas.Art();
		EXPECT_FALSE(canvas.IsBackground(int32(c.from.x), int32(c.from.y))) << where;
		EXPECT_FALSE(canvas.IsBackground(int32(c.to.x), int32(c.to.y))) << where;
		// The longer of the two distances sets the number of steps, and the starting pixel adds
		// one. From (0, 0) to (7, 3) that is 7 steps and 8 pixels; a line from a point to itself
		// is one pixel.
		int32 steps = int32(std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)));
		EXPECT_EQ(canvas.Painted().size(), size_t(steps + 1)) << where;
	}
}

TEST(PainterTest, ThickLineIsASquarePenAlongTheLine)
{
	Canvas canvas(12, 8);
	canvas.painter.SetPenSize(3);
	canvas.painter.StrokeLine(BPoint(3, 4), BPoint(8, 4));
	ExpectPixels(canvas,
	    { { 2, 3, true }, { 9, 5, true }, { 2, 5, true }, { 9, 3, true }, { 1, 4, false },
	        { 10, 4, false }, { 5, 2, false }, { 5, 6, false } });
	// The pen is centred on the line and sticks out by one pixel at the ends too: x 2 to 9 and y 3
	// to 5.
	EXPECT_EQ(canvas.Painted().size(), size_t(8 * 3));
}

TEST(PainterTest, MixedPatternIsACheckerboardAlignedToTheBuffer)
{
	for (float originX : { 0.0f, 1.0f }) {
		Canvas canvas(8, 4);
		canvas.painter.SetOrigin(BPoint(originX, 0));
		// The rectangle moves against the origin, so the same buffer pixels are filled both times.
		// A pattern anchored to the view would swap its two colours for the origin of 1.
		canvas.painter.FillRect(BRect(-originX, 0, 7 - originX, 3), B_MIXED_COLORS);
		for (int32 y = 0; y < 4; y++) {
			for (int32 x = 0; x < 8; x++) {
				rgb_color expected = (x + y) % 2 == 0 ? kTestHigh : kTestLow;
				EXPECT_TRUE(SameColor(expected, canvas.ColorAt(x, y)))
				    << x << ", " << y << " origin " << originX;
			}
		}
	}
}

TEST(PainterTest, DrawingModesForPatterns)
{
	const rgb_color background = { 100, 100, 100, 255 };
	// The mixed pattern makes pixel 0 a high one and pixel 1 a low one. Copy paints both and blend
	// averages both with the background. Over, erase and invert leave the low pixel alone; erase
	// puts the low colour where the pattern is high, and invert turns 100 into 255 - 100 = 155.
	struct Case {
		drawing_mode mode;
		rgb_color highPixel;
		rgb_color lowPixel;
	} cases[] = {
		{ B_OP_COPY, kTestHigh, kTestLow },
		{ B_OP_OVER, kTestHigh, background },
		{ B_OP_ERASE, kTestLow, background },
		{ B_OP_INVERT, { 155, 155, 155, 255 }, background },
		{ B_OP_BLEND, { 150, 100, 50, 255 }, { 50, 75, 175, 255 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mode);
		Canvas canvas(2, 1, background);
		canvas.painter.SetDrawingMode(c.mode);
		canvas.painter.FillRect(BRect(0, 0, 1, 0), B_MIXED_COLORS);
		EXPECT_TRUE(SameColor(c.highPixel, canvas.ColorAt(0, 0)));
		EXPECT_TRUE(SameColor(c.lowPixel, canvas.ColorAt(1, 0)));
	}
}

TEST(PainterTest, EachPixelOfAStrokeIsPaintedOnce)
{
	// Overlapping pen squares and shared corners must not blend or invert twice.
	Canvas canvas(16, 16);
	canvas.painter.SetDrawingMode(B_OP_INVERT);
	canvas.painter.SetPenSize(3);
	BPoint triangle[] = { BPoint(2, 2), BPoint(12, 3), BPoint(4, 12) };
	canvas.painter.StrokePolygon(triangle, 3);
	canvas.painter.SetPenSize(1);
	// Row 14 lies just below the triangle, whose three pixel pen around (4, 12) reaches row 13.
	// The two strokes therefore do not cross, and no pixel is rightly inverted twice.
	canvas.painter.StrokeLine(BPoint(1, 14), BPoint(14, 14));
	for (auto [x, y] : canvas.Painted())
		EXPECT_TRUE(SameColor(make_color(245, 235, 225), canvas.ColorAt(x, y))) << x << ", " << y;
	// A pixel inverted twice has its old colour back and looks unpainted, so the colour check
	// alone would miss it. These are corners where two edges meet.
	EXPECT_FALSE(canvas.IsBackground(2, 2));
	EXPECT_FALSE(canvas.IsBackground(12, 3));
}

TEST(PainterTest, OpenPolygonLeavesTheClosingEdge)
{
	BPoint points[] = { BPoint(1, 1), BPoint(8, 1), BPoint(8, 8) };
	Canvas open(10, 10);
	open.painter.StrokePolygon(points, 3, false);
	Canvas closed(10, 10);
	closed.painter.StrokePolygon(points, 3, true);
	// The closing edge runs along the diagonal from (8, 8) to (1, 1) and so passes (4, 4).
	EXPECT_TRUE(open.IsBackground(4, 4)) << open.Art();
	EXPECT_FALSE(closed.IsBackground(4, 4)) << closed.Art();
	// Two edges of 8 pixels that share the corner (8, 1).
	EXPECT_EQ(open.Painted().size(), size_t(15));
}

TEST(PainterTest, FillTriangleCoversItsEdgesAndInside)
{
	Canvas canvas(12, 12);
	BPoint triangle[] = { BPoint(0, 0), BPoint(8, 0), BPoint(0, 8) };
	canvas.painter.FillPolygon(triangle, 3);
	// The slanted edge is where x + y is 8: (4, 4) is on it and painted, while (5, 5) and (8, 1)
	// lie beyond.
	ExpectPixels(canvas,
	    { { 0, 0, true }, { 8, 0, true }, { 0, 8, true }, { 4, 4, true }, { 2, 2, true },
	        { 5, 5, false }, { 9, 0, false }, { 0, 9, false }, { 8, 1, false } });
	// Rows shrink by one pixel: 9 + 8 + ... + 1.
	EXPECT_EQ(canvas.Painted().size(), size_t(45)) << canvas.Art();
}

TEST(PainterTest, BandShapeFillsExactlyItsTwoArms)
{
	// An L shape with its inner corner at (26, 26). The two arms overlap in the square from 26 to
	// 41, which must be filled like the rest.
	BShape band;
	band.MoveTo(BPoint(1, 26));
	band.LineTo(BPoint(1, 41));
	band.LineTo(BPoint(41, 41));
	band.LineTo(BPoint(41, 1));
	band.LineTo(BPoint(26, 1));
	band.LineTo(BPoint(26, 26));
	band.Close();
	Canvas canvas(44, 44);
	canvas.painter.FillShape(band);
	BRect bottomArm(1, 26, 41, 41);
	BRect rightArm(26, 1, 41, 41);
	for (int32 y = 0; y < 44; y++) {
		for (int32 x = 0; x < 44; x++) {
			bool inside = bottomArm.Contains(BPoint(x, y)) || rightArm.Contains(BPoint(x, y));
			// Stops at the first wrong pixel, because each failure prints the full drawing and
			// there are 1936 pixels.
			ASSERT_EQ(inside, !canvas.IsBackground(x, y)) << x << ", " << y << "\n" << canvas.Art();
		}
	}

	Canvas outline(44, 44);
	outline.painter.StrokeShape(band);
	// (30, 30) is inside the band and (25, 25) just outside its inner corner, so neither belongs
	// to the outline.
	ExpectPixels(outline,
	    { { 1, 26, true }, { 1, 41, true }, { 41, 1, true }, { 26, 10, true }, { 10, 26, true },
	        { 30, 30, false }, { 25, 25, false } });
}

TEST(PainterTest, EllipseFitsItsRectangle)
{
	Canvas canvas(12, 12);
	canvas.painter.FillEllipse(BRect(1, 1, 9, 9));
	// The ellipse touches the middle of each side of 1 to 9, stays out of the corners and does not
	// reach the pixels just past the sides.
	ExpectPixels(canvas,
	    { { 5, 5, true }, { 1, 5, true }, { 9, 5, true }, { 5, 1, true }, { 5, 9, true },
	        { 1, 1, false }, { 9, 9, false }, { 0, 5, false }, { 10, 5, false }, { 5, 0, false },
	        { 5, 10, false } });
	Canvas ring(12, 12);
	ring.painter.StrokeEllipse(BRect(1, 1, 9, 9));
	ExpectPixels(ring, { { 1, 5, true }, { 5, 9, true }, { 5, 5, false }, { 3, 5, false } });
}

TEST(PainterTest, ClipRectsLimitEveryPrimitive)
{
	Canvas canvas(12, 12);
	canvas.painter.SetClipRects({ BRect(2, 2, 4, 4), BRect(7, 7, 8, 8) });
	canvas.painter.FillRect(BRect(0, 0, 11, 11));
	canvas.painter.StrokeLine(BPoint(0, 0), BPoint(11, 11));
	// Nine pixels from the first clip rectangle and four from the second. The line runs through
	// both but must add nothing in the space between them.
	EXPECT_EQ(canvas.Painted().size(), size_t(9 + 4)) << canvas.Art();
	ExpectPixels(canvas,
	    { { 2, 2, true }, { 4, 4, true }, { 5, 4, false }, { 1, 2, false }, { 7, 7, true },
	        { 8, 8, true }, { 9, 8, false }, { 6, 7, false } });
}

TEST(PainterTest, PushClipNarrowsUntilPop)
{
	Canvas canvas(10, 10);
	canvas.painter.SetOrigin(BPoint(1, 1));
	// The clip is given in view coordinates, so with the origin at (1, 1) it covers buffer pixels
	// 1 to 3 in both directions.
	canvas.painter.PushClip(BRect(0, 0, 2, 2));
	canvas.painter.FillRect(BRect(-5, -5, 20, 20));
	EXPECT_EQ(canvas.Painted().size(), size_t(9)) << canvas.Art();
	ExpectPixels(canvas, { { 1, 1, true }, { 3, 3, true }, { 0, 0, false }, { 4, 3, false } });
	canvas.painter.PopClip();
	canvas.painter.SetHighColor(kTestLow);
	// View pixel (6, 6) is buffer pixel (7, 7), outside the clip just popped, so it can be painted
	// only if the pop worked.
	canvas.painter.FillRect(BRect(6, 6, 6, 6));
	EXPECT_TRUE(SameColor(kTestLow, canvas.ColorAt(7, 7)));
}

TEST(PainterTest, EmptyClipDrawsNothing)
{
	Canvas canvas(6, 6);
	// An empty list means that nothing is visible, which is not the same as having no clip.
	// ResetClip is what opens the whole canvas again.
	canvas.painter.SetClipRects({});
	canvas.painter.FillRect(BRect(0, 0, 5, 5));
	canvas.painter.DrawString("Hello", BPoint(0, 5));
	EXPECT_TRUE(canvas.Painted().empty());
	canvas.painter.ResetClip();
	canvas.painter.FillRect(BRect(0, 0, 5, 5));
	EXPECT_EQ(canvas.Painted().size(), size_t(36));
}

TEST(PainterTest, FarAwayAndBrokenCoordinatesAreSafe)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Canvas canvas(8, 8);
	canvas.painter.StrokeLine(BPoint(-1e9f, 3), BPoint(1e9f, 3));
	// The line is two thousand million pixels long, but just the 8 on the canvas count.
	EXPECT_EQ(canvas.Painted().size(), size_t(8)) << canvas.Art();
	// From here on the calls merely have to return. Converting NaN, infinity or 1e30 to an integer
	// is undefined in C++, so such values must be dealt with before the conversion to pixels. Null
	// points and a null bitmap are passed as well.
	canvas.painter.StrokeLine(BPoint(nan, 0), BPoint(inf, -inf));
	canvas.painter.FillRect(BRect(-inf, -inf, inf, inf));
	BPoint wild[] = { BPoint(nan, 1), BPoint(1e30f, -1e30f), BPoint(3, inf) };
	canvas.painter.FillPolygon(wild, 3);
	canvas.painter.FillPolygon(nullptr, 3);
	canvas.painter.DrawBitmap(nullptr, BPoint(0, 0));
	canvas.painter.SetPenSize(1e9f);
	canvas.painter.StrokeLine(BPoint(0, 0), BPoint(7, 7));
}

TEST(PainterTest, PainterOverAnUnpaintableBitmapDrawsNothing)
{
	BBitmap cmap(BRect(0, 0, 3, 3), B_CMAP8);
	Painter painter(&cmap);
	painter.FillRect(BRect(0, 0, 3, 3));
	// Looks at the raw bytes, which are still zero if the fill did not touch the buffer in this
	// format.
	for (int32 i = 0; i < cmap.BitsLength(); i++)
		EXPECT_EQ(0, static_cast<const uint8*>(cmap.Bits())[i]);

	BBitmap rgb(BRect(0, 0, 3, 3), B_RGB32);
	Painter rgbPainter(&rgb);
	rgbPainter.SetHighColor(make_color(1, 2, 3));
	rgbPainter.FillRect(BRect(1, 1, 1, 1));
	EXPECT_EQ(PixelFromColor(make_color(1, 2, 3)), rgbPainter.PixelAt(1, 1));
	EXPECT_EQ(0u, rgbPainter.PixelAt(0, 0));
}

// Builds a palette bitmap from indices given row by row, which must number at least width times
// height. Rows are copied one at a time because a bitmap row may be longer than its pixels: for a
// 2 by 2 bitmap, the second row is read at index 2 but written at BytesPerRow.
BBitmap
MakeCmap8(int32 width, int32 height, const std::vector<uint8>& indices)
{
	BBitmap bitmap(BRect(0, 0, width - 1, height - 1), B_CMAP8);
	for (int32 y = 0; y < height; y++)
		bitmap.SetBits(
		    indices.data() + ptrdiff_t(y) * width, width, y * bitmap.BytesPerRow(), B_CMAP8);
	return bitmap;
}

TEST(PainterTest, Cmap8GoesThroughThePaletteAndSkipsIndex255InOver)
{
	BBitmap bitmap = MakeCmap8(2, 2, { 0, 5, 255, 63 });
	BScreen screen;
	rgb_color c0 = screen.ColorForIndex(0);
	rgb_color c5 = screen.ColorForIndex(5);
	rgb_color c63 = screen.ColorForIndex(63);
	// The expected pixels are opaque, whatever alpha the palette colours come with.
	c0.alpha = c5.alpha = c63.alpha = 255;
	// Index 255 is the transparent entry. Copy writes it as the transparent colour, while over and
	// blend leave the background showing.
	struct Case {
		drawing_mode mode;
		rgb_color transparentPixel;
	} cases[] = {
		{ B_OP_COPY, B_TRANSPARENT_COLOR },
		{ B_OP_OVER, kTestBackground },
		{ B_OP_BLEND, kTestBackground },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mode);
		Canvas canvas(4, 4);
		canvas.painter.SetDrawingMode(c.mode);
		// Drawn at (1, 1), the four indices land on (1, 1), (2, 1), (1, 2) and (2, 2), so 255 is
		// at (1, 2).
		canvas.painter.DrawBitmap(&bitmap, BPoint(1, 1));
		EXPECT_TRUE(SameColor(c.transparentPixel, canvas.ColorAt(1, 2)));
		// The other pixels are mixed with the background in this mode and do not match the plain
		// palette colours.
		if (c.mode == B_OP_BLEND)
			continue;
		EXPECT_TRUE(SameColor(c0, canvas.ColorAt(1, 1)));
		EXPECT_TRUE(SameColor(c5, canvas.ColorAt(2, 1)));
		EXPECT_TRUE(SameColor(c63, canvas.ColorAt(2, 2)));
		EXPECT_TRUE(canvas.IsBackground(0, 0));
		EXPECT_TRUE(canvas.IsBackground(3, 3));
	}
}

TEST(PainterTest, Rgb32SkipsTheTransparentColourInOverAndBlendsInBlend)
{
	BBitmap bitmap(BRect(0, 0, 1, 0), B_RGB32);
	// The second pixel has alpha 0 but must still be drawn: in B_RGB32 the transparent colour
	// marks a hole, not the alpha byte.
	uint32 source[2]
	    = { PixelFromColor(B_TRANSPARENT_COLOR), PixelFromColor(make_color(50, 60, 70, 0)) };
	bitmap.SetBits(source, 8, 0, B_RGB32);
	const rgb_color background = { 150, 160, 170, 255 };

	Canvas over(2, 1, background);
	over.painter.SetDrawingMode(B_OP_OVER);
	over.painter.DrawBitmap(&bitmap, BPoint(0, 0));
	EXPECT_TRUE(SameColor(background, over.ColorAt(0, 0)));
	EXPECT_TRUE(SameColor(make_color(50, 60, 70), over.ColorAt(1, 0)));

	Canvas blend(2, 1, background);
	blend.painter.SetDrawingMode(B_OP_BLEND);
	blend.painter.DrawBitmap(&bitmap, BPoint(0, 0));
	EXPECT_TRUE(SameColor(background, blend.ColorAt(0, 0)));
	// The mean of source and background: (50 + 150) / 2 = 100, and 110 and 120 in the same way.
	EXPECT_TRUE(SameColor(make_color(100, 110, 120), blend.ColorAt(1, 0)));
}

TEST(PainterTest, AlphaModeUsesTheSourceAlphaOfRgba32)
{
	BBitmap bitmap(BRect(0, 0, 0, 0), B_RGBA32);
	uint32 source = PixelFromColor(make_color(200, 0, 100, 128));
	bitmap.SetBits(&source, 4, 0, B_RGBA32);
	Canvas canvas(1, 1, make_color(0, 200, 100));
	canvas.painter.SetDrawingMode(B_OP_ALPHA);
	canvas.painter.DrawBitmap(&bitmap, BPoint(0, 0));
	// An alpha of 128 is about 0.502 of 255. Red is 200 * 0.502 = 100.4, green 200 * 0.498 = 99.6,
	// and blue is 100 on both sides, so each channel rounds to 100.
	EXPECT_TRUE(SameColor(make_color(100, 100, 100), canvas.ColorAt(0, 0)));
}

TEST(PainterTest, NearestNeighbourScaling)
{
	// Columns of the source are indices 1..4; the dest shows which source
	// column each dest pixel took.
	BBitmap bitmap = MakeCmap8(4, 1, { 1, 2, 3, 4 });
	BScreen screen;
	// The source column is taken at the centre of each dest pixel. From four columns to three, the
	// centres fall at 0.5 * 4 / 3 = 0.67, then 2 and 3.33, which picks columns 0, 2 and 3, holding
	// the indices 1, 3 and 4. From four to two they fall at 1 and 3, hence 2 and 4.
	struct Case {
		BRect source;
		BRect dest;
		std::vector<uint8> columns;
	} cases[] = {
		{ BRect(0, 0, 3, 0), BRect(0, 0, 7, 0), { 1, 1, 2, 2, 3, 3, 4, 4 } },
		{ BRect(0, 0, 3, 0), BRect(0, 0, 1, 0), { 2, 4 } },
		{ BRect(1, 0, 2, 0), BRect(0, 0, 5, 0), { 2, 2, 2, 3, 3, 3 } },
		{ BRect(0, 0, 3, 0), BRect(0, 0, 2, 0), { 1, 3, 4 } },
	};
	for (const Case& c : cases) {
		Canvas canvas(8, 1);
		canvas.painter.DrawBitmap(&bitmap, c.source, c.dest);
		for (size_t x = 0; x < c.columns.size(); x++) {
			rgb_color expected = screen.ColorForIndex(c.columns[x]);
			expected.alpha = 255;
			EXPECT_TRUE(SameColor(expected, canvas.ColorAt(int32(x), 0)))
			    << "dest " << c.dest.right << " pixel " << x;
		}
		// The pixel after the drawn ones must be untouched. With 8 columns there is no such pixel
		// and the remainder wraps to 0, so the second condition lets that case pass.
		EXPECT_TRUE(canvas.IsBackground(int32(c.columns.size()) % 8, 0) || c.columns.size() == 8);
	}
}

TEST(PainterTest, SourceOutsideTheBitmapIsNotRead)
{
	BBitmap bitmap = MakeCmap8(2, 2, { 7, 7, 7, 7 });
	Canvas canvas(6, 6);
	canvas.painter.DrawBitmap(&bitmap, BRect(-2, -2, 3, 3), BRect(0, 0, 5, 5));
	// Source and dest are both 6 by 6, so the scale is 1 and the bitmap lands on 2 to 3 in both
	// directions. Dest pixels whose source lies outside the bitmap stay as they are.
	EXPECT_EQ(canvas.Painted().size(), size_t(4)) << canvas.Art();
	EXPECT_FALSE(canvas.IsBackground(2, 2));
	EXPECT_FALSE(canvas.IsBackground(3, 3));
}

} // namespace
