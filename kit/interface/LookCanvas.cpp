/*
 * Rounds the rectangle down to whole pixels, fills a bitmap of that size through a painter that
 * takes view coordinates, and copies it to the view in the destructor.
 */
#include <cmath>

#include <interface/LookCanvas.h>
#include <interface/View.h>

namespace {

BRect
WholePixels(BRect rect)
{
	return BRect(std::floor(rect.left), std::floor(rect.top), std::floor(rect.right),
	    std::floor(rect.bottom));
}

} // namespace

LookCanvas::LookCanvas(BView* view, BRect rect)
    : fView(view)
    , fRect(WholePixels(rect))
    , fBitmap(fRect.OffsetToCopy(0, 0), B_RGB32)
    , fPainter(&fBitmap)
{
	fPainter.SetOrigin(BPoint(-fRect.left, -fRect.top));
	fPainter.SetHighColor(view->ViewColor());
	fPainter.FillRect(fRect);
}

LookCanvas::~LookCanvas()
{
	// Copy mode puts the fill down too; the view's own mode is put back afterwards.
	drawing_mode mode = fView->DrawingMode();
	fView->SetDrawingMode(B_OP_COPY);
	fView->DrawBitmap(&fBitmap, fRect.LeftTop());
	fView->SetDrawingMode(mode);
}
