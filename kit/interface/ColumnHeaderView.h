// The titles above a ColumnListView's columns, each on a raised face, with
// edges the user drags to resize a column (no narrower than its minimum).
// The header owns the columns' titles and widths; the list reads them when
// it draws and is told when they change. It neither sorts nor scrolls.
#pragma once

#include <string>
#include <vector>

#include <interface/View.h>

class ColumnListView;

struct ListColumn {
	std::string title;
	float width = 100;
	float minWidth = 24;
};

class ColumnHeaderView : public BView {
public:
	// Pixels either side of an edge that still grab it.
	static constexpr float kEdgeGrab = 3;

	ColumnHeaderView(
	    BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);

	void SetColumns(std::vector<ListColumn> columns);
	const std::vector<ListColumn>& Columns() const { return fColumns; }
	int32 CountColumns() const { return int32(fColumns.size()); }
	void SetColumnTitle(int32 column, const std::string& title);
	void SetColumnWidth(int32 column, float width);
	// The view x of a column's left edge; its right edge is left + width - 1.
	float ColumnLeft(int32 column) const;
	// The column whose right edge is within kEdgeGrab of where, or -1.
	int32 EdgeAt(BPoint where) const;
	// The list told of width changes.
	void SetList(ColumnListView* list) { fList = list; }
	// The height a header needs for its font.
	float PreferredHeight() const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	void DrawColumn(BRect face, const ListColumn& column);

	std::vector<ListColumn> fColumns;
	ColumnListView* fList = nullptr;
	int32 fDragged = -1;
	float fDragOffset = 0;
};
