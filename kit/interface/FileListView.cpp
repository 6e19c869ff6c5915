/*
 * Reads a folder into sorted entries and shows them as rows of equal height, or shows an error
 * text in their place. ListFolder only gathers the entries; SetEntries takes them over and resets
 * selection and scrolling. A click goes from MouseDown through RowAt and Select, then is posted to
 * the window as a pick or a folder to open. The selection is a sorted list of row numbers, which
 * lookups and toggling depend on.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <app/Looper.h>
#include <app/Message.h>
#include <interface/FileListView.h>
#include <interface/InterfaceDefs.h>
#include <interface/ScrollBar.h>
#include <interface/TextMetrics.h>
#include <support/KeyCodes.h>

namespace {

constexpr float kGlyphLeft = 6;
constexpr float kTextLeft = 26;

bool
EntryOrder(const FileListView::Entry& a, const FileListView::Entry& b)
{
	if (a.folder != b.folder)
		return a.folder;
	int order = strcasecmp(a.name.c_str(), b.name.c_str());
	// Names equal but for case fall back to a byte comparison, so their order does not depend on
	// how the folder was read: "README" comes before "readme".
	return order != 0 ? order < 0 : a.name < b.name;
}

} // namespace

FileListView::FileListView(BRect frame)
    : BView(frame, "filelist", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

std::vector<FileListView::Entry>
FileListView::ListFolder(const std::string& path, std::string* error)
{
	std::vector<Entry> entries;
	DIR* dir = opendir(path.c_str());
	if (dir == nullptr) {
		*error = std::string("This folder cannot be read: ") + strerror(errno) + ".";
		return entries;
	}
	error->clear();
	while (dirent* entry = readdir(dir)) {
		// This also drops the "." and ".." that readdir reports.
		if (entry->d_name[0] == '.')
			continue;
		// Links count as what they lead to, so a link to a folder opens.
		struct stat st;
		std::string full = path + "/" + entry->d_name;
		// When stat fails, as for a link that leads nowhere, the entry is listed as a file.
		bool folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
		entries.push_back(Entry { entry->d_name, folder });
	}
	closedir(dir);
	std::sort(entries.begin(), entries.end(), EntryOrder);
	return entries;
}

void
FileListView::SetEntries(std::vector<Entry> entries, const std::string& error)
{
	fEntries = std::move(entries);
	fError = error;
	// Rows are indices into the old entries; kept ones could point past the end of a shorter list
	// when PostPick looks them up.
	fSelection.clear();
	fAnchor = -1;
	ScrollTo(0, 0);
	UpdateScrollBar();
	Invalidate();
}

void
FileListView::SetScrollBar(BScrollBar* bar)
{
	fScrollBar = bar;
	UpdateScrollBar();
}

float
FileListView::RowHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return LineHeight(height) + 4;
}

int32
FileListView::RowAt(BPoint where) const
{
	// Checked before the division, since the conversion rounds toward zero and a point just above
	// the list would land on row 0.
	if (where.y < 0)
		return -1;
	int32 row = int32(where.y / RowHeight());
	return row < int32(fEntries.size()) ? row : -1;
}

void
FileListView::UpdateScrollBar()
{
	if (fScrollBar == nullptr)
		return;
	// BRect edges are inclusive, so the pixel count is one more than Height(). With 30 rows of 20
	// in 200 visible pixels the range is 0 to 400, the page step 180 and the proportion a third.
	float visible = Bounds().Height() + 1;
	float content = RowHeight() * float(fEntries.size());
	fScrollBar->SetRange(0, std::max(0.0f, content - visible));
	fScrollBar->SetSteps(RowHeight(), std::max(RowHeight(), visible - RowHeight()));
	fScrollBar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1);
}

void
FileListView::DrawGlyph(BRect row, const Entry& entry)
{
	float top = row.top + std::floor((row.Height() - 10) / 2);
	BRect box(row.left + kGlyphLeft, top + 1, row.left + kGlyphLeft + 13, top + 10);
	if (entry.folder) {
		SetHighColor(232, 190, 80);
		FillRect(box);
		FillRect(BRect(box.left, box.top - 1, box.left + 5, box.top));
		SetHighColor(150, 110, 30);
		StrokeRect(box);
		return;
	}
	BRect page(box.left + 2, top - 1, box.left + 11, top + 11);
	SetHighColor(255, 255, 255);
	FillRect(page);
	SetHighColor(120, 120, 120);
	StrokeRect(page);
}

void
FileListView::Draw(BRect updateRect)
{
	font_height height;
	GetFontHeight(&height);
	BRect bounds = Bounds();
	if (!fError.empty()) {
		SetHighColor(ui_color(B_FAILURE_COLOR));
		DrawString(
		    fError.c_str(), BPoint(bounds.left + 6, bounds.top + std::ceil(height.ascent) + 4));
		return;
	}
	float rowHeight = RowHeight();
	for (int32 i = 0; i < int32(fEntries.size()); i++) {
		// The row ends a pixel before the next begins, so neighbours do not overlap.
		BRect row(bounds.left, rowHeight * float(i), bounds.right, rowHeight * float(i + 1) - 1);
		if (!row.Intersects(updateRect))
			continue;
		bool selected = IsSelected(i);
		if (selected) {
			SetHighColor(ui_color(B_CONTROL_HIGHLIGHT_COLOR));
			FillRect(row);
		}
		DrawGlyph(row, fEntries[size_t(i)]);
		SetHighColor(ui_color(selected ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_DOCUMENT_TEXT_COLOR));
		SetDrawingMode(B_OP_OVER);
		DrawString(fEntries[size_t(i)].name.c_str(),
		    BPoint(row.left + kTextLeft, CenteredBaseline(row, height)));
		SetDrawingMode(B_OP_COPY);
	}
}

bool
FileListView::IsSelected(int32 row) const
{
	return std::binary_search(fSelection.begin(), fSelection.end(), row);
}

void
FileListView::Select(int32 row, uint32 modifiers)
{
	std::vector<int32> before = fSelection;
	// The anchor stays put, so ranges pivot on it: with the anchor at 5, Shift on 8 selects 5 to
	// 8, and then Shift on 3 selects 3 to 5.
	if (fMultiple && (modifiers & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
		fSelection.clear();
		for (int32 i = std::min(row, fAnchor); i <= std::max(row, fAnchor); i++)
			fSelection.push_back(i);
	} else if (fMultiple && (modifiers & B_COMMAND_KEY) != 0) {
		// One search finds either the row to remove or the place that keeps the list sorted.
		// Toggling the last row off leaves the selection empty.
		auto found = std::lower_bound(fSelection.begin(), fSelection.end(), row);
		if (found != fSelection.end() && *found == row)
			fSelection.erase(found);
		else
			fSelection.insert(found, row);
		fAnchor = row;
	} else {
		fSelection = { row };
		fAnchor = row;
	}
	if (fSelection != before)
		Invalidate();
}

void
FileListView::PostPick(int32 clicks)
{
	BMessage message(kMsgPanelPickFile);
	// Folders are left out, but the message is posted even without a name. Callers need a looper,
	// which MouseDown has checked.
	for (int32 row : fSelection) {
		if (!fEntries[size_t(row)].folder)
			message.AddString("name", fEntries[size_t(row)].name);
	}
	message.AddInt32("clicks", clicks);
	Looper()->PostMessage(&message);
}

void
FileListView::MouseDown(BPoint where)
{
	int32 row = RowAt(where);
	BLooper* looper = Looper();
	if (row < 0 || looper == nullptr)
		return;
	BMessage* current = looper->CurrentMessage();
	int32 clicks = current != nullptr ? current->GetInt32("clicks", 1) : 1;
	uint32 modifiers = current != nullptr ? uint32(current->GetInt32("modifiers", 0)) : 0;
	const Entry& entry = fEntries[size_t(row)];
	// The second click of a double click acts on the row alone.
	Select(row, clicks >= 2 ? 0 : modifiers);
	if (entry.folder && clicks >= 2) {
		BMessage message(kMsgPanelOpenFolder);
		message.AddString("name", entry.name);
		looper->PostMessage(&message);
		// An opened folder posts no pick as well.
		return;
	}
	PostPick(clicks);
}

void
FileListView::FrameResized(float width, float height)
{
	UpdateScrollBar();
}
