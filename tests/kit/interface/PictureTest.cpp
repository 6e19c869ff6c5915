/*
 * Checks that a recorded picture plays back as the same drawing that direct calls make. DrawScene
 * sends one fixed sequence of calls to a PicturePlayer: either to a PainterPlayer over a canvas,
 * or to a PictureRecorder whose picture is later played into such a player. Both ways end in a
 * Drawn, the pixels and the final pen, which the tests compare. The other tests count operations
 * to show that copies are independent and that a picture can play into its own recorder, and check
 * which operations widen the bounds.
 */
#include <gtest/gtest.h>

#include <interface/Bitmap.h>
#include <interface/Painter.h>
#include <interface/Picture.h>
#include <interface/Shape.h>

#include "PainterTestSupport.h"

namespace {

// Plays a picture onto a painter, offset by a point, with a pen that text
// moves along: the part of a view the tests need.
class PainterPlayer : public PicturePlayer {
public:
	PainterPlayer(Painter& painter, BPoint offset)
	    : fPainter(painter)
	    , fOffset(offset)
	{ }

	BPoint Pen() const { return fPen; }

	void SetHighColor(rgb_color color) override { fPainter.SetHighColor(color); }
	void SetLowColor(rgb_color color) override { fPainter.SetLowColor(color); }
	void SetPenSize(float size) override { fPainter.SetPenSize(size); }
	void SetDrawingMode(drawing_mode mode) override { fPainter.SetDrawingMode(mode); }
	void SetFont(const BFont& font) override { fPainter.SetFont(font); }
	// The pen is kept in canvas coordinates, with the offset already added.
	void MovePenTo(BPoint point) override { fPen = point + fOffset; }
	void StrokeLine(BPoint from, BPoint to, const pattern& p) override
	{
		fPainter.StrokeLine(from + fOffset, to + fOffset, p);
	}
	void StrokeLineArray(const std::vector<picture_line>& lines) override
	{
		// Each line brings its own colour, so the painter's high colour is saved here and put back
		// after the loop. Without that, the triangle that DrawScene fills next would take the last
		// line's blue instead of red.
		rgb_color high = fPainter.HighColor();
		for (const picture_line& line : lines) {
			fPainter.SetHighColor(line.color);
			fPainter.StrokeLine(line.from + fOffset, line.to + fOffset);
		}
		fPainter.SetHighColor(high);
	}
	void StrokeRect(BRect rect, const pattern& p) override
	{
		fPainter.StrokeRect(rect.OffsetByCopy(fOffset.x, fOffset.y), p);
	}
	void FillRect(BRect rect, const pattern& p) override
	{
		fPainter.FillRect(rect.OffsetByCopy(fOffset.x, fOffset.y), p);
	}
	void StrokeShape(const BShape& shape, const pattern& p) override
	{
		fPainter.StrokeShape(Offset(shape), p);
	}
	void FillShape(const BShape& shape, const pattern& p) override
	{
		fPainter.FillShape(Offset(shape), p);
	}
	void DrawBitmap(const BBitmap& bitmap, BRect source, BRect dest) override
	{
		// The source rectangle addresses the bitmap's own pixels, so only the destination moves.
		fPainter.DrawBitmap(&bitmap, source, dest.OffsetByCopy(fOffset.x, fOffset.y));
	}
	void DrawString(const std::string& utf8, BPoint where) override
	{
		// The string starts at the given point, wherever the pen was before. The painter's result
		// is then added to x; fPen already holds the offset, so it must not be added a second
		// time.
		fPen = where + fOffset;
		fPen.x += fPainter.DrawString(utf8.c_str(), fPen);
	}

private:
	BShape Offset(const BShape& shape) const
	{
		BShape moved;
		// Rebuilds the shape point by point, since each point needs the offset. front() requires
		// that no polygon is empty, and the closed flag has to be carried over or a triangle would
		// lose the edge back to its start.
		for (const shape_polygon& polygon : shape.Polygons()) {
			moved.MoveTo(polygon.points.front() + fOffset);
			for (size_t i = 1; i < polygon.points.size(); i++)
				moved.LineTo(polygon.points[i] + fOffset);
			if (polygon.closed)
				moved.Close();
		}
		return moved;
	}

	// Held by reference: the painter must outlive the player, and colours, modes and fonts set
	// through the player stay on it.
	Painter& fPainter;
	BPoint fOffset;
	BPoint fPen;
};

BBitmap
SmallBitmap()
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
	// Four rows of four pixels. Index 255 is the transparent one and occurs once in each row, so
	// drawing with B_OP_OVER has pixels to leave out.
	uint8 indices[16] = { 0, 255, 5, 6, 7, 255, 9, 10, 11, 12, 255, 14, 15, 16, 17, 255 };
	bitmap.SetBits(indices, 16, 0, B_CMAP8);
	return bitmap;
}

BShape
Triangle()
{
	BShape shape;
	shape.MoveTo(BPoint(20, 2));
	shape.LineTo(BPoint(30, 12));
	shape.LineTo(BPoint(20, 12));
	shape.Close();
	return shape;
}

// One drawing through every kind of operation, onto any player.
void
DrawScene(PicturePlayer& player, const BBitmap& bitmap)
{
	player.SetLowColor(make_color(0, 0, 0));
	player.SetHighColor(make_color(216, 216, 216));
	// Covers 40 by 30 pixels. At the offset 5, 3 its last pixel is 44, 32, still inside the 50 by
	// 40 canvas.
	player.FillRect(BRect(0, 0, 39, 29), B_SOLID_HIGH);
	player.SetHighColor(make_color(255, 0, 0));
	player.SetPenSize(2);
	player.StrokeRect(BRect(1, 1, 10, 10), B_MIXED_COLORS);
	player.SetPenSize(1);
	player.StrokeLine(BPoint(0, 15), BPoint(15, 20), B_SOLID_HIGH);
	player.StrokeLineArray({ { BPoint(2, 25), BPoint(12, 25), make_color(0, 255, 0) },
	    { BPoint(2, 26), BPoint(2, 28), make_color(0, 0, 255) } });
	player.FillShape(Triangle(), B_SOLID_HIGH);
	player.SetHighColor(make_color(0, 0, 0));
	player.StrokeShape(Triangle(), B_SOLID_LOW);
	player.SetDrawingMode(B_OP_OVER);
	// Four by four source pixels go onto eight by eight, so scaling is covered as well as
	// transparency.
	player.DrawBitmap(bitmap, BRect(0, 0, 3, 3), BRect(30, 14, 37, 21));
	player.SetDrawingMode(B_OP_COPY);
	player.SetFont(*be_bold_font);
	player.MovePenTo(BPoint(14, 28));
	player.DrawString("Ab", BPoint(14, 28));
}

struct Drawn {
	std::vector<uint32> pixels;
	BPoint pen;
};

Drawn
DrawDirectly(const BBitmap& bitmap, BPoint offset)
{
	// Each run gets a new canvas, so nothing carries over between runs; the pixels are copied out
	// before it is destroyed.
	Canvas canvas(50, 40);
	PainterPlayer player(canvas.painter, offset);
	DrawScene(player, bitmap);
	return Drawn { canvas.pixels, player.Pen() };
}

Drawn
PlayPicture(const BPicture& picture, BPoint offset)
{
	Canvas canvas(50, 40);
	PainterPlayer player(canvas.painter, offset);
	picture.Play(player);
	return Drawn { canvas.pixels, player.Pen() };
}

BPicture
RecordScene(const BBitmap& bitmap)
{
	BPicture picture;
	PictureRecorder recorder(&picture);
	DrawScene(recorder, bitmap);
	return picture;
}

TEST(PictureTest, PlaybackEqualsDrawingDirectly)
{
	BBitmap bitmap = SmallBitmap();
	BPicture picture = RecordScene(bitmap);
	// The recording holds the scene's own coordinates and the player adds the offset, so one
	// picture serves both positions.
	for (BPoint offset : { BPoint(0, 0), BPoint(5, 3) }) {
		Drawn direct = DrawDirectly(bitmap, offset);
		Drawn played = PlayPicture(picture, offset);
		EXPECT_EQ(direct.pixels, played.pixels) << "offset " << offset.x << ", " << offset.y;
		EXPECT_EQ(direct.pen, played.pen);
	}
}

TEST(PictureTest, RecordedBitmapIsACopy)
{
	BBitmap bitmap = SmallBitmap();
	Drawn before = DrawDirectly(bitmap, B_ORIGIN);
	BPicture picture = RecordScene(bitmap);
	uint8 black[16] = {};
	// Must come after the recording and the direct drawing. Every pixel becomes index 0, so a
	// picture that only referred to the bitmap would now play back differently.
	bitmap.SetBits(black, 16, 0, B_CMAP8);
	EXPECT_EQ(before.pixels, PlayPicture(picture, B_ORIGIN).pixels);
}

TEST(PictureTest, CopiesAreIndependent)
{
	BPicture picture;
	PictureRecorder recorder(&picture);
	recorder.FillRect(BRect(0, 0, 3, 3), B_SOLID_HIGH);
	BPicture copy(picture);
	EXPECT_EQ(1, copy.CountOperations());

	recorder.StrokeLine(BPoint(0, 0), BPoint(9, 9), B_SOLID_HIGH);
	EXPECT_EQ(2, picture.CountOperations());
	EXPECT_EQ(1, copy.CountOperations());

	PictureRecorder copyRecorder(&copy);
	copyRecorder.SetHighColor(make_color(1, 2, 3));
	copyRecorder.SetPenSize(3);
	EXPECT_EQ(2, picture.CountOperations());
	// State changes count as operations too: one copied rectangle plus two setters makes three.
	EXPECT_EQ(3, copy.CountOperations());

	BPicture assigned;
	assigned = picture;
	picture.Clear();
	EXPECT_TRUE(picture.IsEmpty());
	EXPECT_EQ(2, assigned.CountOperations());
}

TEST(PictureTest, PlayingIntoItsOwnRecorderAppendsOneCopy)
{
	BPicture picture;
	PictureRecorder recorder(&picture);
	recorder.FillRect(BRect(0, 0, 1, 1), B_SOLID_HIGH);
	recorder.FillRect(BRect(2, 2, 3, 3), B_SOLID_HIGH);
	// Playback here appends to the very picture being read. Two operations must become four; a
	// loop that followed the growing list would not end.
	picture.Play(recorder);
	EXPECT_EQ(4, picture.CountOperations());

	BPicture empty;
	Canvas canvas(4, 4);
	PainterPlayer player(canvas.painter, B_ORIGIN);
	empty.Play(player);
	EXPECT_TRUE(canvas.Painted().empty());
}

TEST(PictureTest, BoundsCoverTheDrawingOperations)
{
	BPicture picture;
	EXPECT_FALSE(picture.Bounds().IsValid());
	PictureRecorder recorder(&picture);
	recorder.SetHighColor(make_color(9, 9, 9));
	recorder.MovePenTo(BPoint(100, 100));
	// Setting a colour and moving the pen paint nothing, so even a pen at 100, 100 leaves the
	// bounds invalid.
	EXPECT_FALSE(picture.Bounds().IsValid());
	recorder.FillRect(BRect(2, 3, 5, 6), B_SOLID_HIGH);
	recorder.StrokeLine(BPoint(-1, 4), BPoint(3, 9), B_SOLID_HIGH);
	recorder.FillShape(Triangle(), B_SOLID_HIGH);
	// The line gives the left edge, -1; the triangle gives the top 2, right 30 and bottom 12.
	EXPECT_EQ(BRect(-1, 2, 30, 12), picture.Bounds());
}

} // namespace
