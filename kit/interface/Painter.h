// Painter does all pixel work over a 32-bit buffer (B_RGB32: one uint32 per
// pixel, 0xAARRGGBB, bytes B, G, R, A in memory): lines, rectangles,
// polygons and shapes, bitmaps, text. It knows an origin (view coordinates
// to buffer pixels), a clip region and the drawing state; it knows nothing of
// views, windows or update regions, which the caller turns into an origin and
// clip rectangles.
//
// Coordinates are floats; a coordinate c names pixel floor(c + 0.5), so 0.4
// and -0.4 both name pixel 0. A rectangle (l, t, r, b) covers pixels l..r and
// t..b inclusive, and a line covers both its endpoints.
//
// On a high-density screen the painter scales by a whole factor: every
// pixel named above is then a scale x scale block of the buffer, text is
// rendered at the font size times the scale, and bitmaps are enlarged by
// nearest neighbour. The origin and all drawing stay in these logical
// pixels; only the clip rectangles and PixelAt are in buffer pixels.
#pragma once

#include <vector>

#include <interface/Font.h>
#include <support/GraphicsDefs.h>
#include <support/Rect.h>

class BBitmap;
class BShape;
class PainterMask;

constexpr int32 kMaxPainterScale = 4;

// A rectangle of whole pixels, edges inclusive.
struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;
};

class Painter {
public:
	// The buffer stays the caller's; bytesPerRow must hold width pixels.
	Painter(uint32* bits, int32 width, int32 height, int32 bytesPerRow);
	// Paints into a B_RGB32 or B_RGBA32 bitmap; any other bitmap clips all away.
	explicit Painter(BBitmap* target);

	// The buffer's size in its own pixels.
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }

	// 1..kMaxPainterScale buffer pixels per logical pixel on each axis.
	void SetScale(int32 scale);
	int32 Scale() const { return fScale; }

	// The logical pixel that view coordinate 0, 0 names.
	void SetOrigin(BPoint origin);
	BPoint Origin() const { return fOrigin; }

	// The base clip: rectangles in buffer pixels (cut to the buffer). An
	// empty list clips everything away; ResetClip clips to the buffer only.
	void SetClipRects(const std::vector<BRect>& bufferRects);
	void ResetClip();
	// Narrows the clip to a rectangle in view coordinates until the
	// matching PopClip.
	void PushClip(BRect viewRect);
	void PopClip();
	const std::vector<clipping_rect>& ClipRects() const { return fClip; }

	void SetHighColor(rgb_color color) { fHigh = color; }
	rgb_color HighColor() const { return fHigh; }
	void SetLowColor(rgb_color color) { fLow = color; }
	rgb_color LowColor() const { return fLow; }
	void SetDrawingMode(drawing_mode mode) { fMode = mode; }
	drawing_mode DrawingMode() const { return fMode; }
	// Sizes below 1 draw as 1.
	void SetPenSize(float size) { fPenSize = size; }
	float PenSize() const { return fPenSize; }
	void SetFont(const BFont& font) { fFont = font; }
	const BFont& Font() const { return fFont; }

	// Patterns are aligned to the buffer: bit (x & 7) of row (y & 7), most
	// significant bit first, set = high colour.
	void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH);
	// Pen size n: an n-pixel frame inside the rectangle's edges.
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	// Inverts the colour channels, whatever the drawing mode.
	void InvertRect(BRect rect);
	// Lines between consecutive points; closed adds the last-to-first line.
	void StrokePolygon(
	    const BPoint* points, int32 count, bool closed = true, const pattern& p = B_SOLID_HIGH);
	// Even-odd rule over pixel centres; the outline's own pixels are filled
	// too, so a filled polygon covers its stroked outline.
	void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
	void StrokeShape(const BShape& shape, const pattern& p = B_SOLID_HIGH);
	void FillShape(const BShape& shape, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);

	// Source in bitmap coordinates, dest in view coordinates; when their
	// sizes differ the source is scaled by nearest neighbour. B_CMAP8 goes
	// through the system palette. Transparent pixels (index 255,
	// B_TRANSPARENT_COLOR) are skipped in B_OP_OVER, B_OP_BLEND, B_OP_ERASE,
	// B_OP_INVERT and B_OP_ALPHA; in B_OP_COPY index 255 is painted as
	// B_TRANSPARENT_COLOR, as a converted bitmap would be.
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest);
	void DrawBitmap(const BBitmap* bitmap, BPoint leftTop);

	// Anti-aliased glyphs in the high colour with the baseline at where.y;
	// returns the advance (equal to Font().StringWidth of the same text).
	float DrawString(const char* utf8, BPoint where);
	float DrawString(const char* utf8, int32 length, BPoint where);

	// The pixel at buffer coordinates x, y (0 outside the buffer).
	uint32 PixelAt(int32 x, int32 y) const;

private:
	// View coordinates to logical pixels, and logical pixels to the
	// buffer pixels that show them.
	int32 ToPixelX(float x) const;
	int32 ToPixelY(float y) const;
	clipping_rect ToPixelRect(BRect rect) const;
	clipping_rect ToBuffer(clipping_rect logical) const;
	BPoint PixelPointFor(BPoint point) const;
	bool ClipRectToBuffer(clipping_rect& rect) const;
	// The buffer as logical pixels; a partly covered last pixel counts.
	clipping_rect LogicalBounds() const;
	bool ClipRectToLogical(clipping_rect& rect) const;
	clipping_rect MaskBounds(float left, float top, float right, float bottom, int32 margin) const;

	void FillPixels(clipping_rect area, const pattern& p);
	void PlotLine(BPoint from, BPoint to, const pattern& p);
	void MaskLine(PainterMask& mask, BPoint from, BPoint to) const;
	void PaintMask(const PainterMask& mask, const pattern& p);
	void StrokePolygons(const std::vector<std::vector<BPoint>>& polygons,
	    const std::vector<bool>& closed, const pattern& p);
	void FillPolygons(const std::vector<std::vector<BPoint>>& polygons, const pattern& p);
	void BlendCoverage(int32 x, int32 y, uint8 coverage);
	// Whether a box of buffer pixels meets the clip at all.
	bool TouchesClip(int32 left, int32 top, int32 width, int32 height) const;
	void BlendColorGlyph(const glyph_image& glyph, int32 left, int32 top);
	void BlendGlyph(const glyph_image& glyph, int32 penX, int32 baseline);
	float DrawScaledString(const char* utf8, int32 length, int32 baseX, int32 baseY);

	void PutPatternPixel(uint32* pixel, int32 x, int32 y, const pattern& p);
	// A bitmap's transparent pixels are drawn only by B_OP_COPY.
	enum class SourceKind { kOpaque, kTransparent };
	void PutSourcePixel(uint32* pixel, uint32 source, SourceKind kind);
	uint32* PixelPointer(int32 x, int32 y) const;

	uint8* fBits;
	int32 fWidth;
	int32 fHeight;
	int32 fBytesPerRow;
	int32 fScale = 1;
	BPoint fOrigin;
	std::vector<clipping_rect> fBaseClip;
	std::vector<clipping_rect> fClip;
	std::vector<std::vector<clipping_rect>> fClipStack;

	rgb_color fHigh = { 0, 0, 0, 255 };
	rgb_color fLow = { 255, 255, 255, 255 };
	drawing_mode fMode = B_OP_COPY;
	float fPenSize = 1;
	BFont fFont;
};

// Packs a colour into a B_RGB32 pixel and back.
constexpr uint32
PixelFromColor(rgb_color c)
{
	return (uint32(c.alpha) << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8)
	    | uint32(c.blue);
}

constexpr rgb_color
ColorFromPixel(uint32 pixel)
{
	return rgb_color { uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), uint8(pixel >> 24) };
}
