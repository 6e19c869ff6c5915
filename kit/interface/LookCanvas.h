// A painter for ControlLook inside a view's Draw: the view hands out no
// painter of its own, so the faces are painted into a bitmap the size of
// the given rectangle (view coordinates, pre-filled with the view colour)
// and copied to the view when the canvas goes. Labels are then drawn with
// the view's own calls on top.
#pragma once

#include <interface/Bitmap.h>
#include <interface/Painter.h>

class BView;

class LookCanvas {
public:
	LookCanvas(BView* view, BRect rect);
	~LookCanvas();

	LookCanvas(const LookCanvas&) = delete;
	LookCanvas& operator=(const LookCanvas&) = delete;

	Painter& Paint() { return fPainter; }

private:
	BView* fView;
	BRect fRect;
	BBitmap fBitmap;
	Painter fPainter;
};
