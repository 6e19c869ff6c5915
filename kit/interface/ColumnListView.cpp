/*
 * Shows rows of a shared, constant table in the sequence given by fOrder, so sorting or filtering
 * needs just a new order. Selection, current row and anchor are positions in that order, and
 * SetRows carries them over to the new one. Input ends in Select, which redraws the rows that look
 * different and posts the selection message if the selection changed. Drawing reads column widths
 * from the header and keeps cut texts and icon bitmaps in two bounded caches; the cuts are keyed
 * by row address and so must go when the table does.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <app/Looper.h>
#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/ColumnListView.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/ScrollBar.h>
#include <interface/TextMetrics.h>
#include <support/KeyCodes.h>

namespace {

constexpr float kCellInset = 5;
constexpr float kIconLeft = 3;
constexpr float kIconGap = 4;
constexpr const char* kEllipsis = "\xe2\x80\xa6";
constexpr rgb_color kMarkColour = { 224, 120, 0, 255 };
constexpr size_t kKeptIcons = 256;
constexpr size_t kKeptCuts = 4096;

// The byte offset of the character boundary at or before at.
size_t
Boundary(const std::string& text, size_t at)
{
	// UTF-8 continuation bytes have the form 10xxxxxx. In the bytes 61 c3 a9, offset 2 falls
	// inside the second character and moves back to 1; 0 and the end of the text are returned as
	// they are.
	while (at > 0 && at < text.size() && (uint8(text[at]) & 0xc0) == 0x80)
		at--;
	return at;
}

} // namespace

ColumnListView::ColumnListView(
    BRect frame, const char* name, ColumnHeaderView* header, uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE)
    , fHeader(header)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	if (fHeader != nullptr)
		fHeader->SetList(this);
}

ColumnListView::~ColumnListView()
{
	// The header must still exist here; clearing its pointer keeps it from calling a list that is
	// gone.
	if (fHeader != nullptr)
		fHeader->SetList(nullptr);
}

std::string
ColumnListView::Truncated(const BView& view, const std::string& text, float width)
{
	if (view.StringWidth(text.c_str()) <= width)
		return text;
	// May be negative, when even the ellipsis is wider than the column.
	float room = width - view.StringWidth(kEllipsis);
	// The longest prefix that fits, found by halving.
	size_t low = 0;
	size_t high = text.size();
	while (low < high) {
		// The middle is rounded up so that low = middle always advances; rounded down, a range of
		// one byte would never shrink.
		size_t middle = Boundary(text, (low + high + 1) / 2);
		if (middle <= low) {
			// No whole character between: step to the next boundary.
			middle = low + 1;
			while (middle < high && (uint8(text[middle]) & 0xc0) == 0x80)
				middle++;
		}
		if (view.StringWidth(text.c_str(), int32(middle)) <= room)
			low = middle;
		else
			high = middle - 1;
	}
	// The search can end inside a character. For one two-byte character that doesn't fit, high
	// drops to 1, and the lone first byte may then measure as fitting. Stepping back to a boundary
	// removes such a half.
	low = Boundary(text, low);
	// Nothing is shown if the ellipsis doesn't fit either; with room for it alone, the result is
	// just the ellipsis.
	if (low == 0 && room < 0)
		return std::string();
	return text.substr(0, low) + kEllipsis;
}

// #pragma mark - Rows

void
ColumnListView::SetRows(std::vector<ListRow> rows)
{
	// Sized before the rows are moved away below; the order is the table's own, 0, 1, 2 and so on.
	std::vector<int32> order(rows.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = int32(i);
	SetRows(std::make_shared<const std::vector<ListRow>>(std::move(rows)), std::move(order));
}

// Maps indices into the current table to positions in the new order, with -1 for none or no longer
// shown. It looks up old keys in fTable, so it must run before SetRows replaces that.
std::vector<int32>
ColumnListView::KeptPositions(const std::vector<int32>& kept,
    const std::shared_ptr<const std::vector<ListRow>>& table, const std::vector<int32>& order) const
{
	std::vector<int32> inTable = kept;
	if (table != fTable && fTable != nullptr) {
		// Rows of another table are found again by their keys.
		std::unordered_map<std::string, int32> byKey;
		byKey.reserve(table->size());
		// If a key occurs twice, emplace keeps the first row that has it.
		for (size_t i = 0; i < table->size(); i++)
			byKey.emplace((*table)[i].key, int32(i));
		for (int32& index : inTable) {
			auto place = index >= 0 ? byKey.find((*fTable)[size_t(index)].key) : byKey.end();
			index = place != byKey.end() ? place->second : -1;
		}
	}
	// The inverse of order: for three rows and the order 2, 0 it holds 1, -1, 0, so row 1, which
	// the order leaves out, maps to -1.
	std::vector<int32> position(table->size(), -1);
	for (size_t i = 0; i < order.size(); i++)
		position[size_t(order[i])] = int32(i);
	for (int32& index : inTable)
		index = index >= 0 ? position[size_t(index)] : -1;
	return inTable;
}

// The table must not be null, and order must hold valid indices into it. All that depends on the
// old rows is gathered first, then the members are swapped, then scroll position and selection are
// restored.
void
ColumnListView::SetRows(std::shared_ptr<const std::vector<ListRow>> table, std::vector<int32> order)
{
	std::vector<std::string> selectedBefore = SelectedKeys();
	// Selected rows, then the current, the anchor and the top row, as
	// indices into the old table.
	std::vector<int32> kept;
	for (int32 i : Selection())
		kept.push_back(fOrder[size_t(i)]);
	size_t selectedCount = kept.size();
	int32 top = TopRow();
	// The part of the top row already scrolled away. With rows 20 high and the view at 47, the top
	// row is 2 and the offset 7; if that row moves to position 5, the view goes to 107 and the row
	// stays put on screen.
	float topOffset = Bounds().top - RowHeight() * float(top);
	for (int32 position : { fCurrent, fAnchor, top })
		kept.push_back(position >= 0 && position < CountRows() ? fOrder[size_t(position)] : -1);

	std::vector<int32> positions = KeptPositions(kept, table, order);
	// Rows of a kept table stay where they are; another table's rows are
	// all new, and the old ones go with it.
	bool sameTable = table == fTable;
	std::vector<RowLook> before = VisibleLooks();
	float topBefore = Bounds().top;
	// The cuts are found by row address, and a new table could reuse the addresses of the old one.
	if (!sameTable)
		fCuts.clear();
	fTable = std::move(table);
	fOrder = std::move(order);
	fSelected.assign(fOrder.size(), false);
	for (size_t i = 0; i < selectedCount; i++) {
		if (positions[i] >= 0)
			fSelected[size_t(positions[i])] = true;
	}
	fCurrent = positions[selectedCount];
	fAnchor = positions[selectedCount + 1];
	int32 newTop = positions[selectedCount + 2];
	UpdateScrollBar();
	// If the old top row is gone, the scroll position stays, limited to the new content. Ten rows
	// of 20 in a view 100 pixels high allow at most 100.
	float y = newTop >= 0 ? RowHeight() * float(newTop) + topOffset : Bounds().top;
	float maxTop = std::max(0.0f, RowHeight() * float(CountRows()) - Bounds().Height() - 1);
	ScrollTo(0, std::clamp(y, 0.0f, maxTop));
	// The looks are compared slot by slot and hold pointers to rows, so they mean something only
	// with the same table at the same scroll position.
	if (sameTable && Bounds().top == topBefore)
		InvalidateChanged(before);
	else
		Invalidate();
	// Keys are compared in shown order, so a sort that swaps two selected rows counts as a change
	// too.
	if (selectedBefore != SelectedKeys())
		SelectionChanged();
}

// Searches row by row and returns the first match, or -1.
int32
ColumnListView::IndexOf(const std::string& key) const
{
	for (int32 i = 0; i < CountRows(); i++) {
		if (RowAt(i).key == key)
			return i;
	}
	return -1;
}

// #pragma mark - Selection

void
ColumnListView::Select(int32 index, SelectionMode mode)
{
	if (index < 0 || index >= CountRows())
		return;
	std::vector<bool> before = fSelected;
	std::vector<RowLook> looks = VisibleLooks();
	switch (mode) {
	case SelectionMode::kOnly:
		fSelected.assign(fOrder.size(), false);
		fSelected[size_t(index)] = true;
		fAnchor = index;
		break;
	case SelectionMode::kToggle:
		fSelected[size_t(index)] = !fSelected[size_t(index)];
		fAnchor = index;
		break;
	case SelectionMode::kRange: {
		// The anchor stays while the range changes: from anchor 3, a click on 6 selects 3 to 6 and
		// a later one on 1 selects 1 to 3. Without an anchor the clicked row becomes it.
		int32 anchor = fAnchor >= 0 ? fAnchor : index;
		fSelected.assign(fOrder.size(), false);
		for (int32 i = std::min(anchor, index); i <= std::max(anchor, index); i++)
			fSelected[size_t(i)] = true;
		fAnchor = anchor;
		break;
	}
	}
	fCurrent = index;
	InvalidateChanged(looks);
	// Selecting the same rows again may move the current row, which is redrawn but not reported.
	if (before != fSelected)
		SelectionChanged();
}

void
ColumnListView::DeselectAll()
{
	// With nothing selected there is neither a redraw nor a message. The current row and the
	// anchor are left alone in both cases.
	if (std::find(fSelected.begin(), fSelected.end(), true) == fSelected.end())
		return;
	fSelected.assign(fOrder.size(), false);
	Invalidate();
	SelectionChanged();
}

bool
ColumnListView::IsSelected(int32 index) const
{
	return index >= 0 && index < CountRows() && fSelected[size_t(index)];
}

std::vector<int32>
ColumnListView::Selection() const
{
	std::vector<int32> selection;
	for (int32 i = 0; i < CountRows(); i++) {
		if (fSelected[size_t(i)])
			selection.push_back(i);
	}
	return selection;
}

std::vector<std::string>
ColumnListView::SelectedKeys() const
{
	std::vector<std::string> keys;
	for (int32 i : Selection())
		keys.push_back(RowAt(i).key);
	return keys;
}

void
ColumnListView::MoveCurrent(int32 delta, SelectionMode mode)
{
	if (CountRows() == 0)
		return;
	// Without a current row, a step down starts before the first row and a step up after the last,
	// so one step lands on row 0 or on the last row.
	int32 from = fCurrent >= 0 ? fCurrent : (delta > 0 ? -1 : CountRows());
	// Large steps stop at the ends, which is how Home and End can pass the whole row count. The
	// 64-bit sum can't overflow.
	int32 target = int32(std::clamp(int64(from) + delta, int64(0), int64(CountRows() - 1)));
	Select(target, mode == SelectionMode::kToggle ? SelectionMode::kOnly : mode);
	ScrollToRow(target);
}

void
ColumnListView::ScrollToRow(int32 index)
{
	if (index < 0 || index >= CountRows())
		return;
	BRect bounds = Bounds();
	BRect row = RowFrame(index);
	// Scrolls no further than needed. With rows 20 high in a view 100 high, row 7 ends at 159, so
	// the view moves to 159 - 99 = 60 and the row sits at its bottom.
	if (row.top < bounds.top)
		ScrollTo(0, row.top);
	else if (row.bottom > bounds.bottom)
		ScrollTo(0, row.bottom - bounds.Height());
}

int32
ColumnListView::TopRow() const
{
	return int32(std::floor(Bounds().top / RowHeight()));
}

int32
ColumnListView::RowsPerPage() const
{
	// Counts whole rows, but at least one, so that the page keys still move in a very low view.
	return std::max(1, int32((Bounds().Height() + 1) / RowHeight()));
}

void
ColumnListView::SetInvocationMessage(BMessage* message)
{
	// The list takes ownership and drops the message it held before.
	fInvocation.reset(message);
}

void
ColumnListView::SetSelectionMessage(BMessage* message)
{
	fSelectionMessage.reset(message);
}

void
ColumnListView::Post(const BMessage* message) const
{
	BLooper* looper = Looper();
	if (message == nullptr || looper == nullptr)
		return;
	// Indices go into a copy, so the stored message doesn't collect them from one post to the
	// next. They are positions in the shown order, not table indices.
	BMessage copy(*message);
	for (int32 index : Selection())
		copy.AddInt32("index", index);
	looper->PostMessage(&copy);
}

void
ColumnListView::Invoke()
{
	// Without a selection nothing is posted, whereas SelectionChanged also reports an empty one.
	if (!Selection().empty())
		Post(fInvocation.get());
}

void
ColumnListView::SelectionChanged()
{
	Post(fSelectionMessage.get());
}

// #pragma mark - Geometry

void
ColumnListView::SetScrollBar(BScrollBar* bar)
{
	fScrollBar = bar;
	UpdateScrollBar();
}

float
ColumnListView::RowHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return std::max(LineHeight(height), kIconSize) + 4;
}

BRect
ColumnListView::RowFrame(int32 index) const
{
	float height = RowHeight();
	// Ends one pixel before the next row starts: at height 20, row 2 covers y 40 to 59.
	return BRect(
	    Bounds().left, height * float(index), Bounds().right, height * float(index + 1) - 1);
}

int32
ColumnListView::RowAtPoint(BPoint where) const
{
	// Tested first because the cast below truncates towards zero and would turn a small negative y
	// into row 0.
	if (where.y < 0)
		return -1;
	int32 row = int32(where.y / RowHeight());
	return row < CountRows() ? row : -1;
}

void
ColumnListView::UpdateScrollBar()
{
	if (fScrollBar == nullptr)
		return;
	float visible = Bounds().Height() + 1;
	float content = RowHeight() * float(fOrder.size());
	fScrollBar->SetRange(0, std::max(0.0f, content - visible));
	// A page step is one row short of the view, so a row stays visible as a reference. Ten rows of
	// 20 in 100 pixels give a range of 0 to 100, a page step of 80 and a proportion of 0.5.
	fScrollBar->SetSteps(RowHeight(), std::max(RowHeight(), visible - RowHeight()));
	fScrollBar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1);
}

void
ColumnListView::ColumnsChanged()
{
	// The cached cuts can stay: CutText compares the room and cuts again where it differs.
	Invalidate();
}

void
ColumnListView::FrameResized(float width, float height)
{
	UpdateScrollBar();
}

void
ColumnListView::MakeFocus(bool focus)
{
	// The current row's outline shows only with the focus, so a change of focus needs a redraw.
	if (focus != IsFocus())
		Invalidate();
	BView::MakeFocus(focus);
}

std::vector<ColumnListView::RowLook>
ColumnListView::VisibleLooks() const
{
	std::vector<RowLook> looks;
	int32 top = TopRow();
	// Takes two slots more than the whole rows of a page, for rows partly visible at top and
	// bottom. Slots without a row keep the default look, so a row that disappears shows up as a
	// difference.
	for (int32 i = top; i <= top + RowsPerPage() + 1; i++) {
		RowLook look;
		if (i >= 0 && i < CountRows()) {
			look.row = &RowAt(i);
			look.selected = fSelected[size_t(i)];
			look.current = i == fCurrent && IsFocus();
		}
		looks.push_back(look);
	}
	return looks;
}

// Rows are told apart by the ListRow they show, which within one table
// never changes.
void
ColumnListView::InvalidateChanged(const std::vector<RowLook>& before)
{
	std::vector<RowLook> after = VisibleLooks();
	int32 top = TopRow();
	for (size_t i = 0; i < after.size(); i++) {
		if (i >= before.size() || before[i] != after[i])
			Invalidate(RowFrame(top + int32(i)));
	}
}

// #pragma mark - Drawing

void
ColumnListView::Draw(BRect updateRect)
{
	// Drawing starts at the row under the update's top edge, or at row 0 if none is there, and
	// stops at the first row below its bottom.
	int32 first = std::max(0, RowAtPoint(BPoint(0, std::max(0.0f, updateRect.top))));
	for (int32 i = first; i < CountRows(); i++) {
		BRect frame = RowFrame(i);
		if (frame.top > updateRect.bottom)
			break;
		DrawRow(i, frame);
	}
}

void
ColumnListView::DrawRow(int32 index, BRect frame)
{
	const ListRow& row = RowAt(index);
	bool selected = fSelected[size_t(index)];
	if (selected) {
		SetHighColor(ui_color(B_CONTROL_HIGHLIGHT_COLOR));
		FillRect(frame);
	}
	font_height height;
	GetFontHeight(&height);
	float baseline = CenteredBaseline(frame, height);
	int32 columns = fHeader != nullptr ? fHeader->CountColumns() : 1;
	for (int32 column = 0; column < columns; column++) {
		float left = fHeader != nullptr ? fHeader->ColumnLeft(column) : 0;
		float width
		    = fHeader != nullptr ? fHeader->Columns()[size_t(column)].width : frame.Width() + 1;
		// The last column reaches to the view's right edge, as its title does in the header.
		if (column == columns - 1)
			width = std::max(width, frame.right + 1 - left);
		float textLeft = left + kCellInset;
		if (column == 0) {
			if (row.marked)
				DrawMark(frame, left);
			else
				DrawIcon(row, frame, left);
			// The text keeps this indent even if no icon was drawn, so the first column stays
			// aligned.
			textLeft = left + kIconLeft + kIconSize + kIconGap;
		}
		// A row may have fewer cells than there are columns; the rest stay blank.
		if (size_t(column) >= row.cells.size())
			continue;
		const std::string& text = CutText(row, column, left + width - kCellInset - textLeft);
		SetHighColor(ui_color(selected ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_DOCUMENT_TEXT_COLOR));
		SetDrawingMode(B_OP_OVER);
		DrawString(text.c_str(), BPoint(textLeft, baseline));
		SetDrawingMode(B_OP_COPY);
	}
	// Drawn last, so that neither the highlight nor the text covers the outline.
	if (index == fCurrent && IsFocus()) {
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		StrokeRect(frame);
	}
}

void
ColumnListView::DrawIcon(const ListRow& row, BRect frame, float left)
{
	const BBitmap* icon = IconBitmap(row.icon);
	if (icon == nullptr)
		return;
	float top = frame.top + std::floor((frame.Height() + 1 - kIconSize) / 2);
	SetDrawingMode(B_OP_OVER);
	DrawBitmap(icon, BPoint(left + kIconLeft, top));
	SetDrawingMode(B_OP_COPY);
}

// Returns a reference into the cache, good until the entry is cut again or the cache is cleared,
// so use it before the next call.
const std::string&
ColumnListView::CutText(const ListRow& row, int32 column, float room)
{
	// Cutting measures the text, which costs as much as drawing it.
	BFont font;
	GetFont(&font);
	// Widths depend on the font, so a new font voids all cuts. The limit counts rows, not cells.
	if (fCuts.size() >= kKeptCuts || !(font == fCutFont)) {
		fCuts.clear();
		fCutFont = font;
	}
	std::vector<Cut>& cuts = fCuts[&row];
	if (cuts.size() <= size_t(column))
		cuts.resize(size_t(column) + 1);
	Cut& cut = cuts[size_t(column)];
	if (cut.room != room) {
		cut.text = Truncated(*this, row.cells[size_t(column)], room);
		cut.room = room;
	}
	return cut.text;
}

const BBitmap*
ColumnListView::IconBitmap(const std::string& icon)
{
	// The string holds one palette index per pixel; any other length can't be a square of this
	// size and gives no icon.
	if (icon.size() != size_t(kIconSize * kIconSize))
		return nullptr;
	// Keyed by the pixels themselves, so rows with equal icons share one bitmap. The pointer
	// returned is owned by the cache and lasts until that is cleared.
	auto known = fIcons.find(icon);
	if (known != fIcons.end())
		return known->second.get();
	// A list of all different icons keeps no more than a screenful of them.
	if (fIcons.size() >= kKeptIcons)
		fIcons.clear();
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, kIconSize - 1, kIconSize - 1), B_CMAP8);
	bitmap->SetBits(icon.data(), int32(icon.size()), 0, B_CMAP8);
	return fIcons.emplace(icon, std::move(bitmap)).first->second.get();
}

// An orange square with a white "!" where the icon would be.
void
ColumnListView::DrawMark(BRect frame, float left)
{
	float top = frame.top + std::floor((frame.Height() + 1 - kIconSize) / 2);
	BRect box(left + kIconLeft + 1, top + 1, left + kIconLeft + kIconSize - 2, top + kIconSize - 2);
	SetHighColor(kMarkColour);
	FillRect(box);
	SetHighColor(kLookWhite);
	float middle = box.left + 6;
	// The stroke fills rows 2 to 8 of the box and the dot rows 10 and 11, both two pixels wide.
	FillRect(BRect(middle, box.top + 2, middle + 1, box.top + 8));
	FillRect(BRect(middle, box.top + 10, middle + 1, box.top + 11));
}

// #pragma mark - Input

void
ColumnListView::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	int32 index = RowAtPoint(where);
	if (index < 0)
		return;
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	int32 clicks = current != nullptr ? current->GetInt32("clicks", 1) : 1;
	uint32 modifiers = current != nullptr ? uint32(current->GetInt32("modifiers", 0)) : 0;
	// A double click invokes only on a selected row. If the first click with Control held
	// deselected it, the second toggles it again instead.
	if (clicks >= 2 && IsSelected(index)) {
		Invoke();
		return;
	}
	SelectionMode mode = SelectionMode::kOnly;
	// Shift takes precedence when both keys are held.
	if ((modifiers & B_SHIFT_KEY) != 0)
		mode = SelectionMode::kRange;
	else if ((modifiers & B_CONTROL_KEY) != 0)
		mode = SelectionMode::kToggle;
	Select(index, mode);
}

void
ColumnListView::KeyDown(const char* bytes, int32 numBytes)
{
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	uint32 modifiers = current != nullptr ? uint32(current->GetInt32("modifiers", 0)) : 0;
	SelectionMode mode
	    = (modifiers & B_SHIFT_KEY) != 0 ? SelectionMode::kRange : SelectionMode::kOnly;
	// Input longer than one byte becomes 0, so it reaches the default case and BView.
	switch (numBytes == 1 ? bytes[0] : 0) {
	case B_UP_ARROW:
		MoveCurrent(-1, mode);
		return;
	case B_DOWN_ARROW:
		MoveCurrent(1, mode);
		return;
	case B_PAGE_UP:
		MoveCurrent(-RowsPerPage(), mode);
		return;
	case B_PAGE_DOWN:
		MoveCurrent(RowsPerPage(), mode);
		return;
	case B_HOME:
		MoveCurrent(-CountRows(), mode);
		return;
	case B_END:
		MoveCurrent(CountRows(), mode);
		return;
	case B_ENTER:
		Invoke();
		return;
	default:
		BView::KeyDown(bytes, numBytes);
	}
}
