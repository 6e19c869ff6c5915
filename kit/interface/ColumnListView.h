// Rows of text in the columns of a ColumnHeaderView: an optional 16x16
// B_CMAP8 icon (or a warning mark) before the first column's text, a text
// per column cut with "…" to fit, and a selection of any number of rows.
// Clicks select (Shift extends, Ctrl toggles), the arrows, Page Up/Down,
// Home and End move it (Shift extends), a double click or Enter invokes.
// New rows keep the selection and the top row by their keys. The list
// neither sorts nor filters; its owner hands it rows in the order to show.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <interface/ColumnHeaderView.h>
#include <interface/View.h>

class BBitmap;
class BMessage;
class BScrollBar;

struct ListRow {
	// What names the row across updates (a file's path, say).
	std::string key;
	std::vector<std::string> cells;
	// 256 bytes of B_CMAP8, or empty for none.
	std::string icon;
	// Drawn instead of the icon: the row needs the user's attention.
	bool marked = false;
};

class ColumnListView : public BView {
public:
	enum class SelectionMode { kOnly, kToggle, kRange };
	static constexpr float kIconSize = 16;

	ColumnListView(BRect frame, const char* name, ColumnHeaderView* header,
	    uint32 resizingMode = B_FOLLOW_ALL);
	~ColumnListView() override;

	void SetRows(std::vector<ListRow> rows);
	// Shows the rows of table at the positions order gives, so that a new
	// order (a search narrowing the list) costs no copy of the rows.
	void SetRows(std::shared_ptr<const std::vector<ListRow>> table, std::vector<int32> order);
	int32 CountRows() const { return int32(fOrder.size()); }
	const ListRow& RowAt(int32 index) const { return (*fTable)[size_t(fOrder[size_t(index)])]; }
	int32 IndexOf(const std::string& key) const;

	void Select(int32 index, SelectionMode mode = SelectionMode::kOnly);
	void DeselectAll();
	bool IsSelected(int32 index) const;
	// In row order.
	std::vector<int32> Selection() const;
	std::vector<std::string> SelectedKeys() const;
	// The row the keyboard moves from; -1 when none.
	int32 CurrentRow() const { return fCurrent; }
	// Moves the current row by delta (clamped), selecting as mode says, and
	// scrolls it into view.
	void MoveCurrent(int32 delta, SelectionMode mode = SelectionMode::kOnly);
	void ScrollToRow(int32 index);
	int32 TopRow() const;
	int32 RowsPerPage() const;

	// Posted to the window, with the selected rows as "index" (int32)
	// fields, on a double click or Enter; the list owns the message.
	void SetInvocationMessage(BMessage* message);
	// Posted when the selection changes.
	void SetSelectionMessage(BMessage* message);
	void Invoke();

	void SetScrollBar(BScrollBar* bar);
	float RowHeight() const;
	int32 RowAtPoint(BPoint where) const;
	// The header's widths moved.
	void ColumnsChanged();
	ColumnHeaderView* Header() const { return fHeader; }

	// text cut to fit width, ending in "…" when it was cut, never inside a
	// UTF-8 character.
	static std::string Truncated(const BView& view, const std::string& text, float width);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;
	void MakeFocus(bool focus = true) override;

private:
	void DrawRow(int32 index, BRect frame);
	void DrawIcon(const ListRow& row, BRect frame, float left);
	void DrawMark(BRect frame, float left);
	void UpdateScrollBar();
	void SelectionChanged();
	void Post(const BMessage* message) const;
	BRect RowFrame(int32 index) const;
	// What each row from the top one down to past the page's end shows,
	// so that a change repaints only the rows that look different.
	struct RowLook {
		const ListRow* row = nullptr;
		bool selected = false;
		bool current = false;

		bool operator==(const RowLook&) const = default;
	};
	std::vector<RowLook> VisibleLooks() const;
	void InvalidateChanged(const std::vector<RowLook>& before);
	const BBitmap* IconBitmap(const std::string& icon);
	// A cell's text cut to fit room, worked out once per width and font.
	const std::string& CutText(const ListRow& row, int32 column, float room);

	// Maps what was kept of the old rows (indices into the old table) to
	// positions of the new ones.
	std::vector<int32> KeptPositions(const std::vector<int32>& kept,
	    const std::shared_ptr<const std::vector<ListRow>>& table,
	    const std::vector<int32>& order) const;

	ColumnHeaderView* fHeader;
	std::shared_ptr<const std::vector<ListRow>> fTable;
	std::vector<int32> fOrder;
	std::vector<bool> fSelected;
	int32 fCurrent = -1;
	int32 fAnchor = -1;
	BScrollBar* fScrollBar = nullptr;
	std::unique_ptr<BMessage> fInvocation;
	std::unique_ptr<BMessage> fSelectionMessage;
	// Rows share a few icons; each is made into a bitmap once.
	std::unordered_map<std::string, std::unique_ptr<BBitmap>> fIcons;
	struct Cut {
		float room = -1;
		std::string text;
	};
	// By row of the current table, whose rows never change, in fCutFont.
	std::unordered_map<const ListRow*, std::vector<Cut>> fCuts;
	BFont fCutFont;
};
