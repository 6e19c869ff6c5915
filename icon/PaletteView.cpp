/*
 * Draws the system palette as a clickable grid and keeps track of the picked cell. The bevel and
 * cells are recorded into a picture once, on first attachment, and Draw replays it with the
 * selection painted on top. Mouse handlers funnel into FindSelection, which moves the selection,
 * posts the change to the window and invalidates the old and new cells; Draw compares its update
 * rectangle with these two to decide what to repaint.
 */
#include "icon/PaletteView.h"

#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/Window.h>

#include "base/MessageCodes.h"
#include "icon/Colours.h"

namespace {

constexpr float kGridOrigin = 3;
constexpr float kPitch = 7;
constexpr float kCellSize = 5;

} // namespace

// Each pair of lines stops one pixel short of the right and bottom edges it meets, so the white
// lines own those corners. The view's high colour is left white.
void
StrokeWellBevel(BView* view, BRect bounds)
{
	float l = bounds.left;
	float t = bounds.top;
	float r = bounds.right;
	float b = bounds.bottom;
	view->SetHighColor(kTopLine);
	view->StrokeLine(BPoint(l, t), BPoint(r - 1, t));
	view->StrokeLine(BPoint(l, t), BPoint(l, b - 1));
	view->SetHighColor(kNextLine);
	view->StrokeLine(BPoint(l + 1, t + 1), BPoint(r - 2, t + 1));
	view->StrokeLine(BPoint(l + 1, t + 1), BPoint(l + 1, b - 2));
	view->SetHighColor(kWhite);
	view->StrokeLine(BPoint(r, t), BPoint(r, b));
	view->StrokeLine(BPoint(l, b), BPoint(r, b));
}

PaletteView::PaletteView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    , fBounds(frame.OffsetToCopy(0, 0))
    , fColourMap(fScreen.ColorMap())
{
	// The recorded grid covers the whole view.
	SetViewColor(B_TRANSPARENT_COLOR);
}

PaletteView::~PaletteView() = default;

// Index 31 is column 15, row 1: left 3 + 7 * 15 = 108, top 3 + 7 = 10, so the cell is (108, 10) to
// (113, 15). The index is not range-checked.
BRect
PaletteView::CellRect(int32 index)
{
	int32 column = index % kColumns;
	int32 row = index / kColumns;
	float left = kGridOrigin + kPitch * float(column);
	float top = kGridOrigin + kPitch * float(row);
	return BRect(left, top, left + kCellSize, top + kCellSize);
}

BRect
PaletteView::HitRect(int32 index)
{
	return CellRect(index).InsetByCopy(-1, -1);
}

void
PaletteView::AttachedToWindow()
{
	fColourMap = fScreen.ColorMap();
	if (fGrid.IsEmpty())
		_RecordGrid();
	Invalidate();
}

void
PaletteView::_RecordGrid()
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	BeginPicture(&fGrid);
	SetLowColor(panel);
	SetHighColor(panel);
	FillRect(fBounds);
	// The inner bottom and right line stays in the panel colour.
	StrokeWellBevel(this, fBounds);

	// From here on fBounds is the area inside the bevel. It shrinks on every recording, so the
	// grid must be recorded only once, which the IsEmpty test in AttachedToWindow sees to.
	fBounds.InsetBy(2, 2);
	SetLowColor(kBlack);
	FillRect(fBounds, B_SOLID_LOW);
	for (int32 i = 0; i < kColourCount; i++) {
		SetHighColor(fColourMap->color_list[i]);
		FillRect(CellRect(i));
		StrokeRect(CellRect(i), B_SOLID_LOW);
	}
	EndPicture();
}

void
PaletteView::Draw(BRect updateRect)
{
	MovePenTo(0, 0);
	// Redrawing just the picked cell needs no grid underneath it.
	if (updateRect != fSelection)
		DrawPicture(&fGrid);
	SetLowColor(kWhite);
	SetHighColor(fColourMap->color_list[fSelected]);
	FillRect(fSelection);
	StrokeRect(fSelection, B_SOLID_LOW);
	// Re-picking the marked cell must not paint over its new outline.
	if (updateRect == fPreviousSelection && fPreviousSelection != fSelection) {
		SetHighColor(fColourMap->color_list[fPrevious]);
		FillRect(fPreviousSelection);
	}
}

bool
PaletteView::FindSelection(BPoint where)
{
	for (int32 i = 0; i < kColourCount; i++) {
		if (!HitRect(i).Contains(where))
			continue;
		// The old cell and index are saved before being overwritten, since Draw needs both to
		// restore the cell that loses its outline. The message is posted after the new index is in
		// place, so the window reads the new colour.
		fPreviousSelection = fSelection;
		fSelection = CellRect(i);
		fPrevious = fSelected;
		fSelected = i;
		if (Window() != nullptr)
			Window()->PostMessage(kMsgPaletteChanged);
		Invalidate(fSelection);
		Invalidate(fPreviousSelection);
		return true;
	}
	return false;
}

rgb_color
PaletteView::ValueAsColour() const
{
	return fColourMap->color_list[fSelected];
}

void
PaletteView::MouseDown(BPoint where)
{
	fTracking = true;
	// Keep the pointer while the button is held, also outside the window.
	SetMouseEventMask(B_POINTER_EVENTS);
	FindSelection(where);
}

void
PaletteView::MouseMoved(BPoint where, uint32 transit, const BMessage*)
{
	if (!fTracking)
		return;
	// A release the window never heard of (outside it) ends the drag too.
	if (!_ButtonsHeld()) {
		fTracking = false;
		return;
	}
	// Leaving the view does not end the drag; the pick simply stays until the pointer comes back
	// over a cell.
	if (transit == B_INSIDE_VIEW || transit == B_ENTERED_VIEW)
		FindSelection(where);
}

void
PaletteView::MouseUp(BPoint)
{
	fTracking = false;
}

// Without a current message, or with one that has no "buttons" field, the button counts as held,
// so only a definite zero ends the drag.
bool
PaletteView::_ButtonsHeld() const
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	if (message == nullptr || !message->HasField("buttons", B_INT32_TYPE))
		return true;
	return message->GetInt32("buttons", 0) != 0;
}
