/*
 * Checks how BShape turns MoveTo, LineTo and Close calls into polygons, and how bounds, copying
 * and clearing behave. Each ShapeCase pairs a function that builds a shape with the polygons
 * expected from it. The loop runs every case on a new BShape and compares both lists as text from
 * Describe, so a failure shows the points themselves.
 */
#include <functional>
#include <gtest/gtest.h>

#include <interface/Shape.h>

namespace {

struct ShapeCase {
	const char* name;
	std::function<void(BShape&)> build;
	std::vector<shape_polygon> polygons;
};

// Coordinates are cut to int, so points that differ only in their fraction look equal; cases need
// whole coordinates.
std::string
Describe(const std::vector<shape_polygon>& polygons)
{
	std::string text;
	for (const shape_polygon& polygon : polygons) {
		text += polygon.closed ? "closed:" : "open:";
		for (BPoint p : polygon.points)
			text += " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
		text += "\n";
	}
	return text;
}

TEST(ShapeTest, BuildingPolygons)
{
	const ShapeCase cases[] = {
		{ "triangle",
		    [](BShape& s) {
		        s.MoveTo(BPoint(1, 1));
		        s.LineTo(BPoint(5, 1));
		        s.LineTo(BPoint(1, 5));
		        s.Close();
		    },
		    { { { BPoint(1, 1), BPoint(5, 1), BPoint(1, 5) }, true } } },
		{ "closing point equal to the start is dropped",
		    [](BShape& s) {
		        s.MoveTo(BPoint(1, 26));
		        s.LineTo(BPoint(1, 41));
		        s.LineTo(BPoint(41, 41));
		        s.LineTo(BPoint(1, 26));
		        s.Close();
		    },
		    { { { BPoint(1, 26), BPoint(1, 41), BPoint(41, 41) }, true } } },
		{ "line without a move starts at the origin", [](BShape& s) { s.LineTo(BPoint(3, 4)); },
		    { { { BPoint(0, 0), BPoint(3, 4) }, false } } },
		{ "a lone move is dropped",
		    [](BShape& s) {
		        s.MoveTo(BPoint(9, 9));
		        s.MoveTo(BPoint(1, 1));
		        s.LineTo(BPoint(2, 2));
		    },
		    { { { BPoint(1, 1), BPoint(2, 2) }, false } } },
		{ "after close a line goes on from the start",
		    [](BShape& s) {
		        s.MoveTo(BPoint(1, 1));
		        s.LineTo(BPoint(4, 1));
		        s.LineTo(BPoint(4, 4));
		        s.Close();
		        // Starts a second, open polygon at 1, 1, where the closed one began, not at 4, 4
		        // where its last line ended.
		        s.LineTo(BPoint(0, 7));
		    },
		    { { { BPoint(1, 1), BPoint(4, 1), BPoint(4, 4) }, true },
		        { { BPoint(1, 1), BPoint(0, 7) }, false } } },
		{ "closing a lone point leaves nothing",
		    [](BShape& s) {
		        s.MoveTo(BPoint(1, 1));
		        s.Close();
		        s.Close();
		    },
		    {} },
	};
	for (const ShapeCase& c : cases) {
		BShape shape;
		c.build(shape);
		EXPECT_EQ(Describe(c.polygons), Describe(shape.Polygons())) << c.name;
	}
}

TEST(ShapeTest, BoundsAndClear)
{
	BShape shape;
	EXPECT_FALSE(shape.Bounds().IsValid());
	shape.MoveTo(BPoint(26, 1));
	shape.LineTo(BPoint(41, 41));
	shape.LineTo(BPoint(1, 26));
	// The bounds take the extremes of separate points: top from the first, right and bottom from
	// the second, left from the third. The polygon need not be closed.
	EXPECT_EQ(BRect(1, 1, 41, 41), shape.Bounds());
	BShape copy = shape;
	EXPECT_TRUE(copy == shape);
	shape.Clear();
	EXPECT_TRUE(shape.IsEmpty());
	EXPECT_FALSE(shape.Bounds().IsValid());
	// The copy owns its points, so clearing the original leaves the two unequal.
	EXPECT_FALSE(copy == shape);
}

} // namespace
