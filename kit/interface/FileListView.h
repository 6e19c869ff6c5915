// The file panel's list of a folder's entries: folders first, then files,
// each group by name without regard to case. A click selects a row and
// tells the window; a double click on a folder opens it. With multiple
// selection on, Shift extends the selection from the last plain click and
// Ctrl adds or removes one row. Reading a folder that vanished or cannot
// be read gives an error text instead of rows.
#pragma once

#include <string>
#include <vector>

#include <interface/View.h>

class BScrollBar;

enum : uint32 {
	// "name" for each selected file, "clicks" of the click.
	kMsgPanelPickFile = FourCC("_fPK"),
	kMsgPanelOpenFolder = FourCC("_fOP"),
};

class FileListView : public BView {
public:
	struct Entry {
		std::string name;
		bool folder = false;
	};

	explicit FileListView(BRect frame);

	// Hidden entries (names starting with ".") are left out.
	static std::vector<Entry> ListFolder(const std::string& path, std::string* error);

	void SetEntries(std::vector<Entry> entries, const std::string& error);
	const std::vector<Entry>& Entries() const { return fEntries; }
	const std::string& Error() const { return fError; }
	// The first selected row, or -1.
	int32 Selection() const { return fSelection.empty() ? -1 : fSelection.front(); }
	// Every selected row, in order.
	const std::vector<int32>& SelectedRows() const { return fSelection; }
	void SetMultipleSelection(bool multiple) { fMultiple = multiple; }
	void SetScrollBar(BScrollBar* bar);
	float RowHeight() const;
	int32 RowAt(BPoint where) const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void FrameResized(float width, float height) override;

private:
	void UpdateScrollBar();
	void DrawGlyph(BRect row, const Entry& entry);
	void Select(int32 row, uint32 modifiers);
	bool IsSelected(int32 row) const;
	void PostPick(int32 clicks);

	std::vector<Entry> fEntries;
	std::string fError;
	std::vector<int32> fSelection;
	int32 fAnchor = -1;
	bool fMultiple = false;
	BScrollBar* fScrollBar = nullptr;
};
