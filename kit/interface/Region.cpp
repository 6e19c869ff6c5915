/*
 * Keeps an area as a list of whole-pixel rectangles. Include cuts away what the list already
 * covers and adds the remaining pieces, while Exclude and IntersectWith rebuild the list from the
 * parts that stay. The list is limited to kMaxRects; where the limit would be passed, the region
 * covers more than was asked rather than less.
 */
#include <cmath>

#include <interface/Region.h>

namespace {

// The whole pixels a rectangle names: a coordinate c names pixel floor(c + 0.5).
BRect
PixelRect(BRect rect)
{
	// Floor also rounds negative values properly: -1.2 gives floor(-0.7) = -1, where a cast would
	// give 0.
	return BRect(std::floor(rect.left + 0.5f), std::floor(rect.top + 0.5f),
	    std::floor(rect.right + 0.5f), std::floor(rect.bottom + 0.5f));
}

// Appends the parts of piece outside cut: up to four bands.
void
Subtract(BRect piece, BRect cut, std::vector<BRect>* out)
{
	if (!piece.Intersects(cut)) {
		out->push_back(piece);
		return;
	}
	// Edges are inclusive, so bands stop one pixel short of the cut. Taking 3..5 from a square of
	// 0..9 leaves full-width rows 0..2 and 6..9, then columns 0..2 and 6..9 in rows 3..5: 30 + 40
	// + 9 + 12 = 91 pixels.
	if (piece.top < cut.top)
		out->push_back(BRect(piece.left, piece.top, piece.right, cut.top - 1));
	if (piece.bottom > cut.bottom)
		out->push_back(BRect(piece.left, cut.bottom + 1, piece.right, piece.bottom));
	// The side bands keep to the rows shared with the cut, so they do not overlap the bands above
	// and below.
	float top = std::max(piece.top, cut.top);
	float bottom = std::min(piece.bottom, cut.bottom);
	if (piece.left < cut.left)
		out->push_back(BRect(piece.left, top, cut.left - 1, bottom));
	if (piece.right > cut.right)
		out->push_back(BRect(cut.right + 1, top, piece.right, bottom));
}

} // namespace

void
BRegion::Include(BRect rect)
{
	rect = PixelRect(rect);
	if (!rect.IsValid() || Contains(rect))
		return;
	// Rectangles the new one covers go, so the list does not grow with
	// repeated invalidations of growing areas.
	std::erase_if(fRects, [&](const BRect& r) { return rect.Contains(r); });
	std::vector<BRect> pieces { rect };
	for (const BRect& existing : fRects) {
		std::vector<BRect> rest;
		for (const BRect& piece : pieces)
			Subtract(piece, existing, &rest);
		pieces.swap(rest);
	}
	for (const BRect& piece : pieces)
		_AddDisjoint(piece);
}

void
BRegion::Include(const BRegion& region)
{
	for (const BRect& rect : region.fRects)
		Include(rect);
}

void
BRegion::IntersectWith(BRect rect)
{
	rect = PixelRect(rect);
	std::vector<BRect> kept;
	for (const BRect& r : fRects) {
		BRect part = r & rect;
		// Each rectangle yields at most one part, so the limit needs no check here.
		if (part.IsValid())
			kept.push_back(part);
	}
	fRects.swap(kept);
}

void
BRegion::Exclude(BRect rect)
{
	rect = PixelRect(rect);
	if (!rect.IsValid())
		return;
	std::vector<BRect> kept;
	for (const BRect& r : fRects)
		Subtract(r, rect, &kept);
	// Too many pieces cancel the whole exclusion, so callers cannot count on the pixels being
	// gone.
	if (kept.size() > size_t(kMaxRects))
		return;
	fRects.swap(kept);
}

BRect
BRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= CountRects())
		return BRect();
	return fRects[index];
}

BRect
BRegion::Frame() const
{
	BRect frame;
	for (const BRect& r : fRects)
		frame = frame | r;
	return frame;
}

bool
BRegion::Contains(BPoint point) const
{
	for (const BRect& r : fRects) {
		if (r.Contains(point))
			return true;
	}
	return false;
}

bool
BRegion::Contains(BRect rect) const
{
	rect = PixelRect(rect);
	if (!rect.IsValid())
		return true;
	// Tests against all rectangles together: 0..9 counts as contained when 0..4 and 5..9 cover it
	// between them.
	std::vector<BRect> rest { rect };
	for (const BRect& existing : fRects) {
		std::vector<BRect> next;
		for (const BRect& piece : rest)
			Subtract(piece, existing, &next);
		rest.swap(next);
		if (rest.empty())
			return true;
	}
	return rest.empty();
}

bool
BRegion::Intersects(BRect rect) const
{
	rect = PixelRect(rect);
	for (const BRect& r : fRects) {
		if (r.Intersects(rect))
			return true;
	}
	return false;
}

void
BRegion::_AddDisjoint(BRect rect)
{
	fRects.push_back(rect);
	if (CountRects() <= kMaxRects)
		return;
	// Past the limit the list collapses to its bounding box, which also takes in the gaps.
	BRect frame = Frame();
	fRects.assign(1, frame);
}
