// The save panel's list of a folder's entries: folders first, then files,
// each group by name without regard to case. A click selects a row and
// tells the window; a double click on a folder opens it. Reading a folder
// that vanished or cannot be read gives an error text instead of rows.
#pragma once

#include <string>
#include <vector>

#include <interface/View.h>

class BScrollBar;

enum : uint32 {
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
	int32 Selection() const { return fSelection; }
	void SetScrollBar(BScrollBar* bar);
	float RowHeight() const;
	int32 RowAt(BPoint where) const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void FrameResized(float width, float height) override;

private:
	void UpdateScrollBar();
	void DrawGlyph(BRect row, const Entry& entry);

	std::vector<Entry> fEntries;
	std::string fError;
	int32 fSelection = -1;
	BScrollBar* fScrollBar = nullptr;
};
