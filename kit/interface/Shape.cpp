/*
 * Collects points into polygons, of which only the last can be open. While fOpen is set the list
 * is not empty, and LineTo and Close work on its last polygon.
 */
#include <interface/Shape.h>

void
BShape::MoveTo(BPoint point)
{
	if (fOpen && fPolygons.back().points.size() < 2)
		fPolygons.pop_back();
	fPolygons.push_back(shape_polygon { { point }, false });
	fOpen = true;
}

shape_polygon*
BShape::OpenPolygon()
{
	if (fOpen)
		return &fPolygons.back();
	// After Close the outline goes on from where the closed polygon began.
	BPoint start = fPolygons.empty() ? B_ORIGIN : fPolygons.back().points.front();
	MoveTo(start);
	return &fPolygons.back();
}

void
BShape::LineTo(BPoint point)
{
	OpenPolygon()->points.push_back(point);
}

void
BShape::Close()
{
	if (!fOpen)
		return;
	fOpen = false;
	shape_polygon& polygon = fPolygons.back();
	// A lone point is removed whole, so a closed polygon keeps at least two points.
	if (polygon.points.size() < 2) {
		fPolygons.pop_back();
		return;
	}
	// A closing point equal to the start adds nothing but a zero-length edge.
	if (polygon.points.size() > 2 && polygon.points.back() == polygon.points.front())
		polygon.points.pop_back();
	polygon.closed = true;
}

void
BShape::Clear()
{
	fPolygons.clear();
	fOpen = false;
}

BRect
BShape::Bounds() const
{
	BRect bounds;
	for (const shape_polygon& polygon : fPolygons)
		for (BPoint p : polygon.points)
			bounds = bounds | BRect(p, p);
	return bounds;
}

bool
BShape::operator==(const BShape& other) const
{
	// Compares points in order: the same outline begun at another corner is not equal.
	if (fPolygons.size() != other.fPolygons.size())
		return false;
	for (size_t i = 0; i < fPolygons.size(); i++) {
		if (fPolygons[i].closed != other.fPolygons[i].closed
		    || fPolygons[i].points != other.fPolygons[i].points)
			return false;
	}
	return true;
}
