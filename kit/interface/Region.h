// A set of pixels kept as disjoint rectangles with whole-pixel, inclusive
// edges. It serves the windows' dirty bookkeeping: including a rectangle
// adds only the parts not yet covered, so no pixel is drawn twice. Past a
// limit of rectangles it falls back to their bounding box, which draws a
// little more but keeps every operation cheap.
#pragma once

#include <vector>

#include <support/Rect.h>
#include <support/SupportDefs.h>

class BRegion {
public:
	static constexpr int32 kMaxRects = 32;

	BRegion() = default;
	explicit BRegion(BRect rect) { Include(rect); }

	// Rectangles are widened to whole pixels first.
	void Include(BRect rect);
	void Include(const BRegion& region);
	// Keeps only the part inside rect.
	void IntersectWith(BRect rect);
	// Takes out the part inside rect; where that would take more than
	// kMaxRects rectangles, the region stays as it was (a superset).
	void Exclude(BRect rect);
	void MakeEmpty() { fRects.clear(); }

	bool IsEmpty() const { return fRects.empty(); }
	int32 CountRects() const { return int32(fRects.size()); }
	BRect RectAt(int32 index) const;
	const std::vector<BRect>& Rects() const { return fRects; }
	// The bounding box; invalid when empty.
	BRect Frame() const;
	bool Contains(BPoint point) const;
	bool Contains(BRect rect) const;
	bool Intersects(BRect rect) const;

private:
	void _AddDisjoint(BRect rect);

	std::vector<BRect> fRects;
};
