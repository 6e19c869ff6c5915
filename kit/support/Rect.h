// A rectangle whose edges are inclusive: (l, t, r, b) covers pixels l..r and
// t..b, so its width in pixels is r - l + 1 while Width() is r - l.
#pragma once

#include <algorithm>

#include <support/Point.h>

// Holds four edges as plain floats and does not reorder or check them, so a rectangle may be
// invalid (an edge past its opposite) and still be moved, inset or compared. OffsetBy, OffsetTo
// and InsetBy change the rectangle and return it for chaining; their Copy forms leave it alone.
class BRect {
public:
	float left = 0;
	float top = 0;
	// With left and top at 0, these defaults make an invalid rectangle, which a union ignores.
	float right = -1;
	float bottom = -1;

	constexpr BRect() = default;
	constexpr BRect(float l, float t, float r, float b)
	    : left(l)
	    , top(t)
	    , right(r)
	    , bottom(b)
	{ }
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
	    : left(leftTop.x)
	    , top(leftTop.y)
	    , right(rightBottom.x)
	    , bottom(rightBottom.y)
	{ }

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// Truncates toward zero: edges 0 and 9.6 give 9.
	constexpr int32_t IntegerWidth() const { return int32_t(right - left); }
	constexpr int32_t IntegerHeight() const { return int32_t(bottom - top); }
	// Equal edges are valid: (5, 5, 5, 5) covers one pixel although Width() is 0.
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	BRect& OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	// Moves by the distance to the new corner, so the size stays: (2, 3, 6, 8) sent to (10, 10)
	// becomes (10, 10, 14, 15).
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect OffsetByCopy(float dx, float dy) const
	{
		BRect r = *this;
		return r.OffsetBy(dx, dy);
	}
	BRect OffsetToCopy(float x, float y) const
	{
		BRect r = *this;
		return r.OffsetTo(x, y);
	}
	// Both sides move, so the width shrinks by 2 * dx; negative values grow it. Too large an inset
	// crosses the edges: (0, 0, 4, 4) inset by 3 becomes (3, 3, 1, 1), which is invalid.
	BRect& InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	BRect InsetByCopy(float dx, float dy) const
	{
		BRect r = *this;
		return r.InsetBy(dx, dy);
	}

	constexpr bool Contains(BPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	constexpr bool Contains(const BRect& r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	constexpr bool Intersects(const BRect& r) const
	{
		// Touching counts, as edges are inclusive: 0..5 and 5..9 share pixel 5.
		return IsValid() && r.IsValid() && std::max(left, r.left) <= std::min(right, r.right)
		    && std::max(top, r.top) <= std::min(bottom, r.bottom);
	}

	// Intersection.
	constexpr BRect operator&(const BRect& r) const
	{
		// Disjoint inputs give crossed edges: 0..3 and 5..9 yield left 5 and right 3, so IsValid()
		// tells whether anything is shared.
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
		    std::min(bottom, r.bottom));
	}
	// Union (bounding box); an invalid side is ignored.
	constexpr BRect operator|(const BRect& r) const
	{
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
		    std::max(bottom, r.bottom));
	}
	constexpr bool operator==(const BRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	constexpr bool operator!=(const BRect& r) const { return !(*this == r); }
};
