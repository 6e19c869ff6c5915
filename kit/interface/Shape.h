// An outline made of straight polygons: MoveTo starts one, LineTo extends
// it, Close joins it back to its start. BShape only holds the points; the
// Painter fills and strokes them.
#pragma once

#include <vector>

#include <support/Rect.h>

struct shape_polygon {
	std::vector<BPoint> points;
	bool closed = false;
};

class BShape {
public:
	BShape() = default;

	// Starts a new polygon at point; a polygon of one point is dropped.
	void MoveTo(BPoint point);
	// Extends the current polygon, starting one at 0, 0 when none is open.
	void LineTo(BPoint point);
	// Closes the current polygon; the next LineTo starts again at its start.
	void Close();
	void Clear();

	// The smallest rectangle holding every point; invalid when empty.
	BRect Bounds() const;
	const std::vector<shape_polygon>& Polygons() const { return fPolygons; }
	bool IsEmpty() const { return fPolygons.empty(); }

	bool operator==(const BShape& other) const;

private:
	shape_polygon* OpenPolygon();

	std::vector<shape_polygon> fPolygons;
	bool fOpen = false;
};
