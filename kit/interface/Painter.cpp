/*
 * Draws lines, rectangles, polygons, ellipses, bitmaps and text into a 32-bit pixel buffer.
 * Drawing calls round view coordinates to logical pixels and add the origin; the clip is held in
 * buffer pixels, and at a scale above 1 a logical pixel covers a square of them. Shapes that could
 * touch a pixel twice are gathered in a PainterMask and painted by PaintMask, while rectangles and
 * thin lines go straight to the buffer. The drawing mode comes in last, when a colour or coverage
 * value meets the pixel. Origin, scale, clip, mode, colours and pen are shared state and must be
 * set before drawing.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include <interface/Bitmap.h>
#include <interface/Painter.h>
#include <interface/Screen.h>
#include <interface/Shape.h>

namespace {

// The top byte is masked off so that bitmap pixels match the transparent colour whatever their
// alpha holds.
constexpr uint32 kTransparentRgb = PixelFromColor(B_TRANSPARENT_COLOR) & 0x00ffffff;
// Coordinates beyond this are off every buffer; clamping keeps the integer
// conversions defined.
constexpr float kFarAway = 1.0e8f;

int32
PixelFor(float c)
{
	if (std::isnan(c))
		return 0;
	return int32(std::floor(std::clamp(c, -kFarAway, kFarAway) + 0.5f));
}

// Narrows a to the overlap and tells whether something is left. It changes a even when the answer
// is false, so the rectangle must not be used after a miss.
bool
Intersect(clipping_rect& a, const clipping_rect& b)
{
	a.left = std::max(a.left, b.left);
	a.top = std::max(a.top, b.top);
	a.right = std::min(a.right, b.right);
	a.bottom = std::min(a.bottom, b.bottom);
	return a.left <= a.right && a.top <= a.bottom;
}

uint8
Channel(uint32 pixel, int shift)
{
	return uint8(pixel >> shift);
}

// Applies combine to the three colour bytes and keeps dest's top byte, so the mixing modes leave
// the buffer's alpha as it was.
template <class Combine>
uint32
PerChannel(uint32 dest, uint32 source, Combine combine)
{
	uint32 result = dest & 0xff000000;
	for (int shift = 0; shift < 24; shift += 8)
		result |= uint32(combine(Channel(dest, shift), Channel(source, shift))) << shift;
	return result;
}

// A weighted average with 127 added for rounding; weight 0 gives exactly dest's colour and 255
// exactly the source's. Dest 0, source 255 and weight 128 give (32640 + 127) / 255 = 128.
uint32
Mix(uint32 dest, uint32 source, uint32 weight)
{
	return PerChannel(dest, source,
	    [weight](uint32 d, uint32 s) { return (s * weight + d * (255 - weight) + 127) / 255; });
}

struct BufferPoint {
	float x;
	float y;
};

// Cuts the line to the box (Liang-Barsky) so that a line running far off
// the buffer does not walk millions of pixels; false when it misses.
bool
ClipLine(BufferPoint& a, BufferPoint& b, const clipping_rect& box)
{
	// t0 and t1 bound the part of the line still inside, as fractions of the way from a to b. At
	// an edge with negative p the line enters, which raises t0; with positive p it leaves, which
	// lowers t1.
	float t0 = 0;
	float t1 = 1;
	float dx = b.x - a.x;
	float dy = b.y - a.y;
	const float p[4] = { -dx, dx, -dy, dy };
	const float q[4] = { a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y };
	for (int i = 0; i < 4; i++) {
		// The line runs parallel to this edge, so there is no crossing to divide for; a negative q
		// means it lies wholly outside.
		if (p[i] == 0) {
			if (q[i] < 0)
				return false;
			continue;
		}
		float t = q[i] / p[i];
		if (p[i] < 0)
			t0 = std::max(t0, t);
		else
			t1 = std::min(t1, t);
	}
	if (t0 > t1)
		return false;
	// The new start is kept aside because b is still computed from the old a.
	BufferPoint start = { a.x + t0 * dx, a.y + t0 * dy };
	b = { a.x + t1 * dx, a.y + t1 * dy };
	a = start;
	return true;
}

// Lines are walked exactly this far around the area they can touch;
// farther ends are cut first, which may move such a line's pixels by one.
constexpr int32 kExactReach = 32768;

bool
CutFarLine(BufferPoint& a, BufferPoint& b, clipping_rect area)
{
	// Cutting to this box also bounds the distances WalkLine works with, so its doubled error term
	// stays far from overflow for buffers of ordinary size.
	clipping_rect box = { area.left - kExactReach, area.top - kExactReach, area.right + kExactReach,
		area.bottom + kExactReach };
	auto inside = [&box](const BufferPoint& p) {
		return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
	};
	return (inside(a) && inside(b)) || ClipLine(a, b, box);
}

// Bresenham from pixel to pixel, both ends included, one call per pixel.
template <class Plot>
void
WalkLine(int32 x0, int32 y0, int32 x1, int32 y1, Plot plot)
{
	// dy is kept negative so that one error term serves both axes: a step in x adds dy, a step in
	// y adds dx. From (0,0) to (2,1) the pixels are (0,0), (1,1) and (2,1). Equal ends plot one
	// pixel.
	int32 dx = std::abs(x1 - x0);
	int32 dy = -std::abs(y1 - y0);
	int32 stepX = x0 < x1 ? 1 : -1;
	int32 stepY = y0 < y1 ? 1 : -1;
	int32 error = dx + dy;
	for (;;) {
		plot(x0, y0);
		if (x0 == x1 && y0 == y1)
			return;
		int32 twice = 2 * error;
		if (twice >= dy) {
			error += dy;
			x0 += stepX;
		}
		if (twice <= dx) {
			error += dx;
			y0 += stepY;
		}
	}
}

// A pen is a whole number of pixels from 1 to 1000: size 0 gives 1 and 2.4 gives 2.
int32
PenPixels(float size)
{
	return std::max(1, int32(std::lround(std::clamp(size, 1.0f, 1000.0f))));
}

} // namespace

// The pixels a stroke or fill touches, collected first so that each is
// painted once: overlapping pen squares and polygon corners must not blend
// or invert twice.
class PainterMask {
public:
	// Bounds include their right and bottom edges. Inverted bounds leave fBits empty, which is
	// what IsEmpty reports.
	explicit PainterMask(clipping_rect bounds)
	    : fBounds(bounds)
	{
		if (bounds.left > bounds.right || bounds.top > bounds.bottom) {
			fWidth = 0;
			return;
		}
		fWidth = bounds.right - bounds.left + 1;
		fBits.assign(size_t(fWidth) * size_t(bounds.bottom - bounds.top + 1), 0);
	}

	const clipping_rect& Bounds() const { return fBounds; }
	bool IsEmpty() const { return fBits.empty(); }

	// Pixels outside the bounds are dropped, so a pen square may hang over the edge without the
	// caller cutting it.
	void Set(int32 x, int32 y)
	{
		if (x >= fBounds.left && x <= fBounds.right && y >= fBounds.top && y <= fBounds.bottom)
			fBits[Index(x, y)] = 1;
	}
	void SetSpan(int32 y, int32 left, int32 right)
	{
		if (y < fBounds.top || y > fBounds.bottom)
			return;
		left = std::max(left, fBounds.left);
		right = std::min(right, fBounds.right);
		for (int32 x = left; x <= right; x++)
			fBits[Index(x, y)] = 1;
	}
	// Unlike Set this has no range check. PaintMask keeps inside by cutting to the mask's bounds
	// before it asks.
	bool Get(int32 x, int32 y) const { return fBits[Index(x, y)] != 0; }

private:
	size_t Index(int32 x, int32 y) const
	{
		return size_t(y - fBounds.top) * size_t(fWidth) + size_t(x - fBounds.left);
	}

	clipping_rect fBounds;
	int32 fWidth;
	std::vector<uint8> fBits;
};

// A null buffer, a size of zero or less, or rows too short for the width leave no area, and
// ResetClip then makes an empty clip, so drawing calls touch nothing.
Painter::Painter(uint32* bits, int32 width, int32 height, int32 bytesPerRow)
    : fBits(reinterpret_cast<uint8*>(bits))
    , fWidth(bits != nullptr ? std::max(0, width) : 0)
    , fHeight(bits != nullptr ? std::max(0, height) : 0)
    , fBytesPerRow(bytesPerRow)
{
	if (fBytesPerRow < fWidth * 4)
		fWidth = fHeight = 0;
	ResetClip();
}

Painter::Painter(BBitmap* target)
    : Painter(nullptr, 0, 0, 0)
{
	// An unusable bitmap, or one in another colour space, keeps the zero size set by the delegated
	// constructor.
	if (target == nullptr || target->InitCheck() != B_OK
	    || (target->ColorSpace() != B_RGB32 && target->ColorSpace() != B_RGBA32))
		return;
	fBits = static_cast<uint8*>(target->Bits());
	fWidth = target->Bounds().IntegerWidth() + 1;
	fHeight = target->Bounds().IntegerHeight() + 1;
	fBytesPerRow = target->BytesPerRow();
	// The delegated constructor built an empty clip, so it must be built again now that the size
	// is known.
	ResetClip();
}

void
Painter::SetOrigin(BPoint origin)
{
	// The origin is held in whole pixels, so moving it shifts a drawing without changing how its
	// shapes round.
	fOrigin = BPoint(float(PixelFor(origin.x)), float(PixelFor(origin.y)));
}

void
Painter::ResetClip()
{
	fBaseClip.clear();
	if (fWidth > 0 && fHeight > 0)
		fBaseClip.push_back(clipping_rect { 0, 0, fWidth - 1, fHeight - 1 });
	fClip = fBaseClip;
	// Pending pushes are dropped along with the clip; a PopClip that comes later finds the stack
	// empty and does nothing.
	fClipStack.clear();
}

bool
Painter::ClipRectToBuffer(clipping_rect& rect) const
{
	return fWidth > 0 && fHeight > 0
	    && Intersect(rect, clipping_rect { 0, 0, fWidth - 1, fHeight - 1 });
}

clipping_rect
Painter::LogicalBounds() const
{
	// The division rounds up so that a logical pixel partly on the buffer still counts: 101 buffer
	// columns at scale 2 give logical columns 0 to 50, the last one half off the edge.
	return clipping_rect { 0, 0, (fWidth + fScale - 1) / fScale - 1,
		(fHeight + fScale - 1) / fScale - 1 };
}

bool
Painter::ClipRectToLogical(clipping_rect& rect) const
{
	return fWidth > 0 && fHeight > 0 && Intersect(rect, LogicalBounds());
}

clipping_rect
Painter::ToBuffer(clipping_rect logical) const
{
	// Right and bottom are inclusive, hence the added fScale - 1: logical column 3 at scale 2
	// becomes buffer columns 6 to 7.
	return clipping_rect { logical.left * fScale, logical.top * fScale,
		logical.right * fScale + fScale - 1, logical.bottom * fScale + fScale - 1 };
}

void
Painter::SetScale(int32 scale)
{
	fScale = std::clamp(scale, int32(1), kMaxPainterScale);
}

// The rectangles are in buffer pixels, untouched by origin and scale. They must not overlap:
// FillPixels and PaintMask paint one rectangle after the other and would invert or blend a shared
// pixel twice. An empty list stops drawing altogether.
void
Painter::SetClipRects(const std::vector<BRect>& bufferRects)
{
	fBaseClip.clear();
	for (const BRect& rect : bufferRects) {
		clipping_rect pixels = { PixelFor(rect.left), PixelFor(rect.top), PixelFor(rect.right),
			PixelFor(rect.bottom) };
		if (ClipRectToBuffer(pixels))
			fBaseClip.push_back(pixels);
	}
	fClip = fBaseClip;
	fClipStack.clear();
}

void
Painter::PushClip(BRect viewRect)
{
	// The old clip is saved even if nothing remains after narrowing, so that one PopClip undoes
	// one PushClip. Unlike the rectangles of SetClipRects, viewRect goes through the origin and
	// scale in force at this moment.
	fClipStack.push_back(fClip);
	clipping_rect narrow = ToBuffer(ToPixelRect(viewRect));
	std::vector<clipping_rect> next;
	for (clipping_rect rect : fClip)
		if (Intersect(rect, narrow))
			next.push_back(rect);
	fClip = std::move(next);
}

void
Painter::PopClip()
{
	if (fClipStack.empty())
		return;
	fClip = std::move(fClipStack.back());
	fClipStack.pop_back();
}

int32
Painter::ToPixelX(float x) const
{
	return PixelFor(x) + int32(fOrigin.x);
}

int32
Painter::ToPixelY(float y) const
{
	return PixelFor(y) + int32(fOrigin.y);
}

clipping_rect
Painter::ToPixelRect(BRect rect) const
{
	return clipping_rect { ToPixelX(rect.left), ToPixelY(rect.top), ToPixelX(rect.right),
		ToPixelY(rect.bottom) };
}

uint32*
Painter::PixelPointer(int32 x, int32 y) const
{
	// The row step is in bytes because rows may be longer than fWidth * 4. There is no range
	// check; the drawing code stays inside the clip, which lies within the buffer.
	return reinterpret_cast<uint32*>(fBits + size_t(y) * size_t(fBytesPerRow)) + x;
}

// Takes buffer pixels, not view coordinates, and answers 0 outside the buffer.
uint32
Painter::PixelAt(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return *PixelPointer(x, y);
}

void
Painter::PutPatternPixel(uint32* pixel, int32 x, int32 y, const pattern& p)
{
	// The pattern repeats after 8 pixels counted from the buffer's corner, not from the origin, so
	// neighbouring fills join up. The top bit is the leftmost column: x = 10 reads bit 7 - 2 = 5.
	bool high = ((p.data[y & 7] >> (7 - (x & 7))) & 1) != 0;
	uint32 color = PixelFromColor(high ? fHigh : fLow);
	// Copy writes both pattern colours, while over, erase, invert and select leave the pixels
	// under the pattern's low bits alone.
	switch (fMode) {
	case B_OP_COPY:
		*pixel = color;
		return;
	case B_OP_OVER:
		if (high)
			*pixel = color;
		return;
	case B_OP_ERASE:
		if (high)
			*pixel = PixelFromColor(fLow);
		return;
	case B_OP_INVERT:
		if (high)
			*pixel ^= 0x00ffffff;
		return;
	case B_OP_SELECT:
		// Swaps the high and low colours, comparing without alpha, and leaves other pixels as they
		// are. The else is needed: a separate second test would turn a pixel just set to low back
		// to high.
		if (high && (*pixel & 0xffffff) == (PixelFromColor(fHigh) & 0xffffff))
			*pixel = PixelFromColor(fLow);
		else if (high && (*pixel & 0xffffff) == (PixelFromColor(fLow) & 0xffffff))
			*pixel = PixelFromColor(fHigh);
		return;
	default:
		// The remaining modes mix with the pixel below and use the low colour too, so they share
		// the path that bitmap pixels take.
		PutSourcePixel(pixel, color, SourceKind::kOpaque);
		return;
	}
}

void
Painter::PutSourcePixel(uint32* pixel, uint32 source, SourceKind kind)
{
	// Copy writes the transparent value like any other colour; in the other modes the pixel below
	// stays.
	if (kind == SourceKind::kTransparent && fMode != B_OP_COPY)
		return;
	switch (fMode) {
	case B_OP_COPY:
	case B_OP_OVER:
	case B_OP_SELECT:
		*pixel = source;
		return;
	case B_OP_ERASE:
		*pixel = PixelFromColor(fLow);
		return;
	case B_OP_INVERT:
		*pixel ^= 0x00ffffff;
		return;
	// The average rounds up: 10 and 13 give 12.
	case B_OP_BLEND:
		*pixel = PerChannel(*pixel, source, [](uint32 d, uint32 s) { return (d + s + 1) / 2; });
		return;
	// The weight is the source's own top byte: 0 leaves the pixel and 255 replaces its colour.
	case B_OP_ALPHA:
		*pixel = Mix(*pixel, source, source >> 24);
		return;
	case B_OP_ADD:
		*pixel
		    = PerChannel(*pixel, source, [](uint32 d, uint32 s) { return std::min(255u, d + s); });
		return;
	case B_OP_SUBTRACT:
		*pixel = PerChannel(*pixel, source, [](uint32 d, uint32 s) { return d > s ? d - s : 0; });
		return;
	case B_OP_MIN:
		*pixel = PerChannel(*pixel, source, [](uint32 d, uint32 s) { return std::min(d, s); });
		return;
	case B_OP_MAX:
		*pixel = PerChannel(*pixel, source, [](uint32 d, uint32 s) { return std::max(d, s); });
		return;
	}
}

void
Painter::FillPixels(clipping_rect area, const pattern& p)
{
	// Solid copies are most of a window's drawing: fill whole rows.
	bool solid = fMode == B_OP_COPY && (p == B_SOLID_HIGH || p == B_SOLID_LOW);
	// This colour serves the solid path; patterned fills choose one for each pixel.
	uint32 color = PixelFromColor(p == B_SOLID_HIGH ? fHigh : fLow);
	clipping_rect buffer = ToBuffer(area);
	for (clipping_rect rect : fClip) {
		// rect is a copy from the loop, so cutting it does not narrow the clip itself.
		if (!Intersect(rect, buffer))
			continue;
		if (solid) {
			for (int32 y = rect.top; y <= rect.bottom; y++)
				std::fill_n(PixelPointer(rect.left, y), rect.right - rect.left + 1, color);
			continue;
		}
		// The pattern follows logical pixels, so it keeps its look at any scale.
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			uint32* row = PixelPointer(0, y);
			for (int32 x = rect.left; x <= rect.right; x++)
				PutPatternPixel(row + x, x / fScale, y / fScale, p);
		}
	}
}

void
Painter::PaintMask(const PainterMask& pixels, const pattern& p)
{
	if (pixels.IsEmpty())
		return;
	clipping_rect buffer = ToBuffer(pixels.Bounds());
	for (clipping_rect rect : fClip) {
		if (!Intersect(rect, buffer))
			continue;
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			uint32* row = PixelPointer(0, y);
			int32 logicalY = y / fScale;
			for (int32 x = rect.left; x <= rect.right; x++) {
				int32 logicalX = x / fScale;
				if (pixels.Get(logicalX, logicalY))
					PutPatternPixel(row + x, logicalX, logicalY, p);
			}
		}
	}
}

// The margin leaves room for the pen around the outline. When nothing falls on the buffer the
// result is inverted, which makes an empty PainterMask.
clipping_rect
Painter::MaskBounds(float left, float top, float right, float bottom, int32 margin) const
{
	clipping_rect bounds = { ToPixelX(left) - margin, ToPixelY(top) - margin,
		ToPixelX(right) + margin, ToPixelY(bottom) + margin };
	if (!ClipRectToLogical(bounds))
		return clipping_rect { 0, 0, -1, -1 };
	return bounds;
}

void
Painter::MaskLine(PainterMask& mask, BPoint from, BPoint to) const
{
	if (mask.IsEmpty())
		return;
	int32 pen = PenPixels(fPenSize);
	// The division truncates towards zero, so even pens lean right and down: pen 3 covers -1 to 1,
	// pen 4 covers -1 to 2.
	int32 low = -(pen - 1) / 2;
	BufferPoint a = { float(ToPixelX(from.x)), float(ToPixelY(from.y)) };
	BufferPoint b = { float(ToPixelX(to.x)), float(ToPixelY(to.y)) };
	if (!CutFarLine(a, b, mask.Bounds()))
		return;
	WalkLine(PixelFor(a.x), PixelFor(a.y), PixelFor(b.x), PixelFor(b.y), [&](int32 x, int32 y) {
		if (pen == 1) {
			mask.Set(x, y);
			return;
		}
		for (int32 row = y + low; row < y + low + pen; row++)
			mask.SetSpan(row, x + low, x + low + pen - 1);
	});
}

void
Painter::StrokeLine(BPoint from, BPoint to, const pattern& p)
{
	int32 margin = PenPixels(fPenSize);
	// A one-pixel line visits each pixel once by itself; only square pens
	// overlap and need the mask.
	if (margin == 1) {
		PlotLine(from, to, p);
		return;
	}
	// The ends may come in either order; without min and max a line drawn leftwards or upwards
	// could get inverted bounds and vanish.
	PainterMask mask(MaskBounds(std::min(from.x, to.x), std::min(from.y, to.y),
	    std::max(from.x, to.x), std::max(from.y, to.y), margin));
	MaskLine(mask, from, to);
	PaintMask(mask, p);
}

void
Painter::PlotLine(BPoint from, BPoint to, const pattern& p)
{
	if (fClip.empty())
		return;
	BufferPoint a = { float(ToPixelX(from.x)), float(ToPixelY(from.y)) };
	BufferPoint b = { float(ToPixelX(to.x)), float(ToPixelY(to.y)) };
	if (!CutFarLine(a, b, LogicalBounds()))
		return;
	WalkLine(PixelFor(a.x), PixelFor(a.y), PixelFor(b.x), PixelFor(b.y), [&](int32 x, int32 y) {
		// A logical pixel is a square of buffer pixels here and may straddle clip rectangles, so
		// FillPixels does the cutting.
		if (fScale > 1) {
			FillPixels({ x, y, x, y }, p);
			return;
		}
		for (const clipping_rect& rect : fClip) {
			if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) {
				PutPatternPixel(PixelPointer(x, y), x, y, p);
				return;
			}
		}
	});
}

void
Painter::FillRect(BRect rect, const pattern& p)
{
	clipping_rect area = ToPixelRect(rect);
	// Edges are inclusive: left 0 and right 9 fill ten columns, and equal edges fill one. An
	// inverted rectangle draws nothing.
	if (area.left > area.right || area.top > area.bottom)
		return;
	FillPixels(area, p);
}

void
Painter::StrokeRect(BRect rect, const pattern& p)
{
	clipping_rect area = ToPixelRect(rect);
	if (area.left > area.right || area.top > area.bottom)
		return;
	int32 pen = PenPixels(fPenSize);
	// A frame as thick as the rectangle is the whole rectangle.
	if (2 * pen > area.right - area.left || 2 * pen > area.bottom - area.top) {
		// Pen 2 on columns 0 to 3 comes here, as 4 > 3, while columns 0 to 4 keep a hole one pixel
		// wide.
		FillPixels(area, p);
		return;
	}
	FillPixels({ area.left, area.top, area.right, area.top + pen - 1 }, p);
	FillPixels({ area.left, area.bottom - pen + 1, area.right, area.bottom }, p);
	// The side bars start below the top bar and end above the bottom one, so the corners are
	// painted once; painted twice, they would invert back.
	FillPixels({ area.left, area.top + pen, area.left + pen - 1, area.bottom - pen }, p);
	FillPixels({ area.right - pen + 1, area.top + pen, area.right, area.bottom - pen }, p);
}

void
Painter::InvertRect(BRect rect)
{
	// The solid pattern has its high bit set everywhere, so the invert mode reaches the whole
	// rectangle. The caller's mode is put back afterwards.
	drawing_mode mode = fMode;
	fMode = B_OP_INVERT;
	FillRect(rect, B_SOLID_HIGH);
	fMode = mode;
}

static BRect
PointsBounds(const std::vector<std::vector<BPoint>>& polygons)
{
	// Without points the default rectangle is returned, which the callers test with IsValid.
	BRect bounds;
	for (const std::vector<BPoint>& polygon : polygons)
		for (BPoint point : polygon)
			bounds = bounds | BRect(point, point);
	return bounds;
}

void
Painter::StrokePolygons(const std::vector<std::vector<BPoint>>& polygons,
    const std::vector<bool>& closed, const pattern& p)
{
	// closed must have an entry for each polygon. One mask for the whole set keeps strokes that
	// cross, even from different polygons, from being blended or inverted twice.
	BRect bounds = PointsBounds(polygons);
	if (!bounds.IsValid())
		return;
	PainterMask mask(
	    MaskBounds(bounds.left, bounds.top, bounds.right, bounds.bottom, PenPixels(fPenSize)));
	for (size_t i = 0; i < polygons.size(); i++) {
		const std::vector<BPoint>& points = polygons[i];
		for (size_t j = 0; j + 1 < points.size(); j++)
			MaskLine(mask, points[j], points[j + 1]);
		// Two points are already joined by their one segment, so a closing line needs at least a
		// third.
		if (closed[i] && points.size() > 2)
			MaskLine(mask, points.back(), points.front());
		// A lone point has no segment; a line from it to itself leaves one pen square.
		if (points.size() == 1)
			MaskLine(mask, points[0], points[0]);
	}
	PaintMask(mask, p);
}

// Not rounded, so that slanted edges cross rows where they really do;
// clamped and without NaN, so that sorting the crossings stays defined.
BPoint
Painter::PixelPointFor(BPoint point) const
{
	// NaN is replaced first because clamp would pass it through.
	auto clean = [](float c) { return std::isnan(c) ? 0.0f : std::clamp(c, -kFarAway, kFarAway); };
	return BPoint(clean(point.x) + fOrigin.x, clean(point.y) + fOrigin.y);
}

void
Painter::FillPolygons(const std::vector<std::vector<BPoint>>& polygons, const pattern& p)
{
	BRect bounds = PointsBounds(polygons);
	if (!bounds.IsValid())
		return;
	// No margin is needed, because the outline added below is one pixel wide whatever the pen.
	PainterMask mask(MaskBounds(bounds.left, bounds.top, bounds.right, bounds.bottom, 0));
	if (mask.IsEmpty())
		return;
	// Even-odd over pixel centres, edges half-open in y so that a vertex
	// shared by two edges counts once.
	std::vector<float> crossings;
	const clipping_rect& box = mask.Bounds();
	for (int32 y = box.top; y <= box.bottom; y++) {
		float centre = float(y);
		crossings.clear();
		for (const std::vector<BPoint>& points : polygons) {
			for (size_t i = 0; i < points.size(); i++) {
				BPoint a = PixelPointFor(points[i]);
				BPoint b = PixelPointFor(points[(i + 1) % points.size()]);
				// Horizontal edges fail both tests, so the division is not reached with equal y
				// values. Of two edges running from y 0 to 4 and from 4 to 8, row 4 counts the
				// second alone.
				if ((a.y <= centre && centre < b.y) || (b.y <= centre && centre < a.y))
					crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y));
			}
		}
		std::sort(crossings.begin(), crossings.end());
		// Sorted crossings pair up as entry and exit. Crossings at 2.3 and 6.8 fill pixels 3 to 6;
		// a pair lying between two pixel centres gives an inverted span, which SetSpan ignores.
		for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
			float left = std::ceil(std::clamp(crossings[i], -kFarAway, kFarAway));
			float right = std::floor(std::clamp(crossings[i + 1], -kFarAway, kFarAway));
			mask.SetSpan(y, int32(left), int32(right));
		}
	}
	// The outline belongs to the polygon, as a rectangle's edges do.
	float pen = fPenSize;
	// MaskLine reads the pen from fPenSize, so it is lowered for the outline and restored
	// afterwards; otherwise a thick pen would swell the fill.
	fPenSize = 1;
	for (const std::vector<BPoint>& points : polygons)
		for (size_t i = 0; i < points.size(); i++)
			MaskLine(mask, points[i], points[(i + 1) % points.size()]);
	fPenSize = pen;
	PaintMask(mask, p);
}

void
Painter::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	if (points == nullptr || count <= 0)
		return;
	StrokePolygons({ std::vector<BPoint>(points, points + count) }, { closed }, p);
}

void
Painter::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	if (points == nullptr || count <= 0)
		return;
	FillPolygons({ std::vector<BPoint>(points, points + count) }, p);
}

void
Painter::StrokeShape(const BShape& shape, const pattern& p)
{
	std::vector<std::vector<BPoint>> polygons;
	std::vector<bool> closed;
	for (const shape_polygon& polygon : shape.Polygons()) {
		polygons.push_back(polygon.points);
		closed.push_back(polygon.closed);
	}
	StrokePolygons(polygons, closed, p);
}

void
Painter::FillShape(const BShape& shape, const pattern& p)
{
	std::vector<std::vector<BPoint>> polygons;
	for (const shape_polygon& polygon : shape.Polygons())
		polygons.push_back(polygon.points);
	// The closed flags are not passed on, because FillPolygons joins the last point to the first
	// itself.
	FillPolygons(polygons, p);
}

// The span of an ellipse in pixel row y, the box's edges inclusive; the
// row is sampled at its edge nearer the centre so the top and bottom rows
// are never empty.
static bool
EllipseSpan(const clipping_rect& box, int32 y, int32* left, int32* right)
{
	// In a box from 0 to 9 both ways, cx is 4.5 and rx is 5. Row 0 is sampled at 0.5, so dy is
	// -0.8, half is 3 and the span is 2 to 7; row 4 is sampled at the centre and spans 0 to 9.
	float cx = (box.left + box.right) / 2.0f;
	float cy = (box.top + box.bottom) / 2.0f;
	float rx = (box.right - box.left + 1) / 2.0f;
	float ry = (box.bottom - box.top + 1) / 2.0f;
	float sample = y < cy ? y + 0.5f : y > cy ? y - 0.5f : float(y);
	float dy = (sample - cy) / ry;
	if (y < box.top || y > box.bottom || dy * dy > 1)
		return false;
	float half = rx * std::sqrt(1 - dy * dy);
	*left = int32(std::ceil(cx - half));
	*right = int32(std::floor(cx + half));
	// A very narrow span can fall between two pixel centres; one pixel near the middle is taken
	// then, so the row does not go missing.
	if (*left > *right)
		*left = *right = int32(std::floor(cx));
	return true;
}

void
Painter::FillEllipse(BRect rect, const pattern& p)
{
	clipping_rect box = ToPixelRect(rect);
	// bounds is cut to the visible part, while box stays whole because the curve is computed from
	// the full ellipse.
	clipping_rect bounds = box;
	if (!ClipRectToLogical(bounds))
		return;
	PainterMask mask(bounds);
	for (int32 y = bounds.top; y <= bounds.bottom; y++) {
		int32 left, right;
		if (EllipseSpan(box, y, &left, &right))
			mask.SetSpan(y, left, right);
	}
	PaintMask(mask, p);
}

void
Painter::StrokeEllipse(BRect rect, const pattern& p)
{
	clipping_rect box = ToPixelRect(rect);
	clipping_rect bounds = box;
	if (!ClipRectToLogical(bounds))
		return;
	int32 pen = PenPixels(fPenSize);
	// The ring is the outer span less that of a box smaller by the pen on all sides. In row 4 of a
	// 0 to 9 box with pen 1, the inner span is 1 to 8, which leaves pixels 0 and 9.
	clipping_rect inner = { box.left + pen, box.top + pen, box.right - pen, box.bottom - pen };
	PainterMask mask(bounds);
	for (int32 y = bounds.top; y <= bounds.bottom; y++) {
		int32 left, right;
		if (!EllipseSpan(box, y, &left, &right))
			continue;
		int32 innerLeft, innerRight;
		// Rows above and below the inner ellipse are filled across, and so is the whole ellipse
		// when the pen leaves no inside.
		if (inner.left > inner.right || !EllipseSpan(inner, y, &innerLeft, &innerRight)) {
			mask.SetSpan(y, left, right);
			continue;
		}
		mask.SetSpan(y, left, innerLeft - 1);
		mask.SetSpan(y, innerRight + 1, right);
	}
	PaintMask(mask, p);
}

// One source pixel as a B_RGB32 value, and whether it is transparent.
static uint32
SourcePixel(const BBitmap* bitmap, const color_map* palette, int32 x, int32 y, bool* transparent)
{
	// x and y must lie inside the bitmap, counted from its first pixel; DrawBitmap skips the
	// positions NearestAxis marks with -1.
	const uint8* row
	    = static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * size_t(bitmap->BytesPerRow());
	if (bitmap->ColorSpace() == B_CMAP8) {
		uint8 index = row[x];
		*transparent = index == B_TRANSPARENT_MAGIC_CMAP8;
		if (*transparent)
			return PixelFromColor(B_TRANSPARENT_COLOR);
		rgb_color color = palette->color_list[index];
		color.alpha = 255;
		return PixelFromColor(color);
	}
	uint32 pixel;
	// Copying the four bytes reads the pixel without relying on the row's alignment.
	std::memcpy(&pixel, row + size_t(x) * 4, 4);
	*transparent = (pixel & 0x00ffffff) == kTransparentRgb;
	// B_RGB32 carries no alpha; only B_RGBA32 blends by its own.
	if (bitmap->ColorSpace() == B_RGB32)
		pixel |= 0xff000000;
	return pixel;
}

namespace {

// Nearest neighbour along one axis: the source pixel under the centre of a
// dest pixel, as an index into the bitmap's pixels, or -1 outside them.
struct NearestAxis {
	int64 sourceStart;
	int64 sourceCount;
	int64 destStart;
	int64 destCount;
	int64 bitmapStart;
	int64 bitmapCount;

	int32 operator()(int32 dest) const
	{
		// Doubling lets the half-pixel centre stay in integers, and 64 bits hold the product for
		// far-off rectangles. With two source pixels over four dest pixels, dest 0 to 3 give 2/8,
		// 6/8, 10/8 and 14/8, so source pixels 0, 0, 1 and 1.
		int64 index = sourceStart + ((2 * (dest - destStart) + 1) * sourceCount) / (2 * destCount)
		    - bitmapStart;
		return index >= 0 && index < bitmapCount ? int32(index) : -1;
	}
};

} // namespace

void
Painter::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
		return;
	color_space space = bitmap->ColorSpace();
	if (space != B_CMAP8 && space != B_RGB32 && space != B_RGBA32)
		return;
	BRect bounds = bitmap->Bounds();
	clipping_rect from = { PixelFor(source.left), PixelFor(source.top), PixelFor(source.right),
		PixelFor(source.bottom) };
	// Dest in buffer pixels, so a scaled painter enlarges by nearest neighbour.
	clipping_rect to = ToBuffer(ToPixelRect(dest));
	// Past this test the source and dest counts are at least 1, which NearestAxis needs because it
	// divides by destCount.
	if (from.left > from.right || from.top > from.bottom || to.left > to.right
	    || to.top > to.bottom)
		return;
	NearestAxis columns = { from.left, from.right - from.left + 1, to.left, to.right - to.left + 1,
		PixelFor(bounds.left), bounds.IntegerWidth() + 1 };
	NearestAxis rows = { from.top, from.bottom - from.top + 1, to.top, to.bottom - to.top + 1,
		PixelFor(bounds.top), bounds.IntegerHeight() + 1 };
	const color_map* palette = system_colors();
	for (clipping_rect rect : fClip) {
		if (!Intersect(rect, to))
			continue;
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			int32 sy = rows(y);
			// Where the source rectangle reaches past the bitmap the dest stays untouched; the
			// rest keeps its place and scale.
			if (sy < 0)
				continue;
			uint32* row = PixelPointer(0, y);
			for (int32 x = rect.left; x <= rect.right; x++) {
				int32 sx = columns(x);
				if (sx < 0)
					continue;
				bool transparent;
				uint32 pixel = SourcePixel(bitmap, palette, sx, sy, &transparent);
				PutSourcePixel(
				    row + x, pixel, transparent ? SourceKind::kTransparent : SourceKind::kOpaque);
			}
		}
	}
}

void
Painter::DrawBitmap(const BBitmap* bitmap, BPoint leftTop)
{
	if (bitmap == nullptr)
		return;
	BRect bounds = bitmap->Bounds();
	// Source and dest have the same size, so pixels map one to one unless the painter is scaled.
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(leftTop.x, leftTop.y));
}

// coverage says how much of the pixel a glyph covers, from 0 to 255, and becomes the weight for
// Mix. x and y are buffer pixels; outside the clip nothing happens.
void
Painter::BlendCoverage(int32 x, int32 y, uint8 coverage)
{
	for (const clipping_rect& rect : fClip) {
		if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
			continue;
		uint32* pixel = PixelPointer(x, y);
		switch (fMode) {
		case B_OP_INVERT:
			// Inverting has no in-between, so pixels covered by about half or more flip and the
			// fainter edges stay.
			if (coverage >= 128)
				*pixel ^= 0x00ffffff;
			return;
		case B_OP_ERASE:
			*pixel = Mix(*pixel, PixelFromColor(fLow), coverage);
			return;
		// Full coverage gives weight 127, about half text colour and half background.
		case B_OP_BLEND:
			*pixel = Mix(*pixel, PixelFromColor(fHigh), coverage / 2);
			return;
		// Coverage and the colour's alpha multiply: coverage 255 with alpha 128 gives weight 128.
		case B_OP_ALPHA:
			*pixel = Mix(*pixel, PixelFromColor(fHigh), coverage * fHigh.alpha / 255);
			return;
		default:
			*pixel = Mix(*pixel, PixelFromColor(fHigh), coverage);
			return;
		}
	}
}

float
Painter::DrawString(const char* utf8, BPoint where)
{
	return DrawString(utf8, utf8 != nullptr ? int32(std::strlen(utf8)) : 0, where);
}

float
Painter::DrawString(const char* utf8, int32 length, BPoint where)
{
	// The start is rounded in logical pixels and then scaled, so text lines up with shapes drawn
	// at the same coordinates.
	int32 baseX = ToPixelX(where.x) * fScale;
	int32 baseY = ToPixelY(where.y) * fScale;
	if (fScale > 1)
		return DrawScaledString(utf8, length, baseX, baseY);
	return fFont.RenderString(utf8, length, [&](const glyph_image& glyph, float penX) {
		BlendGlyph(glyph, baseX + int32(penX), baseY);
	});
}

float
Painter::DrawScaledString(const char* utf8, int32 length, int32 baseX, int32 baseY)
{
	// The glyphs of the larger size, each placed where the text's own size
	// puts it, so that text keeps the width the layout measured.
	BFont large(fFont);
	large.SetSize(fFont.Size() * float(fScale));
	std::vector<std::pair<glyph_image, float>> glyphs;
	large.RenderString(utf8, length,
	    [&](const glyph_image& glyph, float penX) { glyphs.emplace_back(glyph, penX); });
	std::vector<float> pens;
	// This run at the text's own size paints nothing: it records the pen positions and yields the
	// returned advance, which therefore stays unscaled.
	float advance = fFont.RenderString(
	    utf8, length, [&](const glyph_image&, float penX) { pens.push_back(penX); });
	bool samePens = pens.size() == glyphs.size();
	for (size_t i = 0; i < glyphs.size(); i++) {
		// A pen at 10.5 lands on 21 at scale 2. If the two sizes give different glyph counts the
		// positions cannot be paired, and the larger size's own are used.
		float pen = samePens ? pens[i] * float(fScale) : glyphs[i].second;
		BlendGlyph(glyphs[i].first, baseX + int32(pen), baseY);
	}
	return advance;
}

void
Painter::BlendGlyph(const glyph_image& glyph, int32 penX, int32 baseline)
{
	int32 left = penX + glyph.left;
	int32 top = baseline + glyph.top;
	// A caret's few pixels clip a whole line: glyphs beside them are
	// skipped whole rather than pixel by pixel.
	if (!TouchesClip(left, top, glyph.width, glyph.height))
		return;
	if (glyph.color != nullptr) {
		BlendColorGlyph(glyph, left, top);
		return;
	}
	for (int32 row = 0; row < glyph.height; row++) {
		const uint8* coverage = glyph.coverage + size_t(row) * size_t(glyph.pitch);
		for (int32 column = 0; column < glyph.width; column++)
			if (coverage[column] != 0)
				BlendCoverage(left + column, top + row, coverage[column]);
	}
}

bool
Painter::TouchesClip(int32 left, int32 top, int32 width, int32 height) const
{
	for (const clipping_rect& rect : fClip) {
		// The glyph box ends before left + width while clip edges are inclusive, hence the mix of
		// <= and >. A glyph at 5 with width 3 covers 5 to 7 and misses a clip starting at 8.
		if (left <= rect.right && left + width > rect.left && top <= rect.bottom
		    && top + height > rect.top)
			return true;
	}
	return false;
}

void
Painter::BlendColorGlyph(const glyph_image& glyph, int32 left, int32 top)
{
	// Emoji keep their own colours whatever the high colour; only inverting
	// modes still show them as a shape.
	if (fMode == B_OP_INVERT || fMode == B_OP_ERASE) {
		for (int32 row = 0; row < glyph.height; row++)
			for (int32 column = 0; column < glyph.width; column++) {
				uint8 alpha = glyph.coverage[size_t(row) * size_t(glyph.pitch) + size_t(column)];
				if (alpha != 0)
					BlendCoverage(left + column, top + row, alpha);
			}
		return;
	}
	for (int32 row = 0; row < glyph.height; row++) {
		// pitch counts array elements, so the same row arithmetic serves the bytes of coverage and
		// the 32-bit pixels of color.
		const uint32* pixels = glyph.color + size_t(row) * size_t(glyph.pitch);
		for (int32 column = 0; column < glyph.width; column++) {
			// From here the glyph's own alpha is the weight, and the drawing mode plays no further
			// part.
			uint32 alpha = pixels[column] >> 24;
			if (alpha == 0)
				continue;
			int32 x = left + column;
			int32 y = top + row;
			for (const clipping_rect& rect : fClip) {
				if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
					continue;
				uint32* pixel = PixelPointer(x, y);
				*pixel = Mix(*pixel, pixels[column] | 0xff000000, alpha);
				// One rectangle is enough for a pixel; going on to another that held it would
				// blend it again.
				break;
			}
		}
	}
}
