/*
 * Keeps the column titles and widths, draws a face for each and lets the user drag the edges. A
 * drag starts in MouseDown, which records the column and the grab offset; MouseMoved turns the
 * pointer into a width and MouseUp ends it. Width changes go through SetColumnWidth or SetColumns,
 * which redraw the header and then tell the attached list, if there is one.
 */
#include <algorithm>
#include <cmath>

#include <interface/ColumnHeaderView.h>
#include <interface/ColumnListView.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/TextMetrics.h>

namespace {

constexpr float kTitleInset = 5;

} // namespace

ColumnHeaderView::ColumnHeaderView(BRect frame, const char* name, uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS)
{
	SetViewColor(kLookPanel);
}

void
ColumnHeaderView::SetColumns(std::vector<ListColumn> columns)
{
	fColumns = std::move(columns);
	// Raises widths below the minimum, so the rule that SetColumnWidth keeps holds from the start.
	for (ListColumn& column : fColumns)
		column.width = std::max(column.width, column.minWidth);
	Invalidate();
	if (fList != nullptr)
		fList->ColumnsChanged();
}

void
ColumnHeaderView::SetColumnTitle(int32 column, const std::string& title)
{
	if (column < 0 || column >= CountColumns())
		return;
	fColumns[size_t(column)].title = title;
	Invalidate();
}

void
ColumnHeaderView::SetColumnWidth(int32 column, float width)
{
	if (column < 0 || column >= CountColumns())
		return;
	ListColumn& changed = fColumns[size_t(column)];
	// The minimum is applied after rounding, so rounding can't take a column below it. A drag that
	// leaves the width unchanged stops at the next test and redraws nothing.
	width = std::max(std::round(width), changed.minWidth);
	if (width == changed.width)
		return;
	changed.width = width;
	Invalidate();
	if (fList != nullptr)
		fList->ColumnsChanged();
}

float
ColumnHeaderView::ColumnLeft(int32 column) const
{
	float left = 0;
	for (int32 i = 0; i < column && i < CountColumns(); i++)
		left += fColumns[size_t(i)].width;
	return left;
}

int32
ColumnHeaderView::EdgeAt(BPoint where) const
{
	// Starts at -1 because a column's last pixel is left + width - 1. Widths of 100 and 50 put the
	// edges at 99 and 149, so x 97 grabs column 0. Where two edges are both in reach, the left one
	// wins.
	float right = -1;
	for (int32 i = 0; i < CountColumns(); i++) {
		right += fColumns[size_t(i)].width;
		if (std::fabs(where.x - right) <= kEdgeGrab)
			return i;
	}
	return -1;
}

float
ColumnHeaderView::PreferredHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return LineHeight(height) + 6;
}

void
ColumnHeaderView::GetPreferredSize(float* width, float* height)
{
	*width = ColumnLeft(CountColumns());
	*height = PreferredHeight() - 1;
}

// A face: white top and left lines, a grey bottom and right, the title in
// the panel's text colour.
void
ColumnHeaderView::DrawColumn(BRect face, const ListColumn& column)
{
	SetHighColor(kLookPanel);
	FillRect(face);
	SetHighColor(kLookWhite);
	StrokeLine(face.LeftTop(), BPoint(face.right - 1, face.top));
	StrokeLine(face.LeftTop(), BPoint(face.left, face.bottom - 1));
	SetHighColor(kLookNextLine);
	StrokeLine(face.LeftBottom(), face.RightBottom());
	StrokeLine(face.RightTop(), face.RightBottom());
	font_height height;
	GetFontHeight(&height);
	// Width() is one less than the pixel count, hence the + 1: a face 100 pixels wide leaves 90
	// for the title.
	std::string title
	    = ColumnListView::Truncated(*this, column.title, face.Width() + 1 - 2 * kTitleInset);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	SetDrawingMode(B_OP_OVER);
	DrawString(title.c_str(), BPoint(face.left + kTitleInset, CenteredBaseline(face, height)));
	SetDrawingMode(B_OP_COPY);
}

void
ColumnHeaderView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	float left = 0;
	for (int32 i = 0; i < CountColumns(); i++) {
		const ListColumn& column = fColumns[size_t(i)];
		// The last column takes what is left of the view.
		float right = i == CountColumns() - 1 ? std::max(bounds.right, left + column.width - 1)
		                                      : left + column.width - 1;
		BRect face(left, bounds.top, right, bounds.bottom);
		if (face.Intersects(updateRect))
			DrawColumn(face, column);
		left += column.width;
	}
	if (left <= bounds.right) {
		SetHighColor(kLookPanel);
		FillRect(BRect(left, bounds.top, bounds.right, bounds.bottom));
	}
}

void
ColumnHeaderView::MouseDown(BPoint where)
{
	fDragged = EdgeAt(where);
	if (fDragged < 0)
		return;
	// Remembers how far from the edge the press was, so the edge doesn't jump to the pointer. With
	// the edge at 99 and a press at 101 the offset is 2; moving to 121 gives column 0 a width of
	// 121 - 2 - 0 + 1 = 120.
	fDragOffset = where.x - (ColumnLeft(fDragged) + fColumns[size_t(fDragged)].width - 1);
	// Keeps pointer events coming while the drag runs outside the header.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void
ColumnHeaderView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fDragged < 0)
		return;
	SetColumnWidth(fDragged, where.x - fDragOffset - ColumnLeft(fDragged) + 1);
}

void
ColumnHeaderView::MouseUp(BPoint where)
{
	// A value of -1 means no drag, and MouseMoved ignores the pointer until an edge is pressed
	// again.
	fDragged = -1;
}
