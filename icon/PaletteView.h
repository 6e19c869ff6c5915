// The 256 colours of the system palette as a 16 x 16 grid of cells in a
// sunken black well. A click or a drag picks the cell under the pointer,
// marks it with a white outline and tells the window with
// kMsgPaletteChanged; the window reads the colour with ValueAsColour. What
// the pick means is the window's business.
#pragma once

#include <interface/Picture.h>
#include <interface/Screen.h>
#include <interface/View.h>

// The sunken bevel of the colouring window's wells: grey top and left
// lines, one pixel inside them darker ones, white bottom and right lines.
void StrokeWellBevel(BView* view, BRect bounds);

class PaletteView : public BView {
public:
	static constexpr int32 kColourCount = 256;
	static constexpr int32 kColumns = 16;
	// The index picked before the user picks one.
	static constexpr int32 kFirstIndex = 31;

	PaletteView(BRect frame, const char* name);
	~PaletteView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	// The palette colour of the picked index, all four components.
	rgb_color ValueAsColour() const;
	// Picks the cell whose hit area holds the point (the lower index on a
	// shared border); false, and nothing changes, between the cells' areas.
	bool FindSelection(BPoint where);

	int32 SelectedIndex() const { return fSelected; }
	BRect SelectionRect() const { return fSelection; }
	bool IsTracking() const { return fTracking; }

	// The 6 x 6 cell of an index and the area a click picks it in: the cell
	// grown by one pixel, so neighbouring areas share their border line.
	static BRect CellRect(int32 index);
	static BRect HitRect(int32 index);

private:
	void _RecordGrid();
	bool _ButtonsHeld() const;

	BRect fBounds;
	BRect fSelection { 0, 0, -1, -1 };
	BRect fPreviousSelection { 0, 0, -1, -1 };
	BPicture fGrid;
	int32 fSelected = kFirstIndex;
	int32 fPrevious = kFirstIndex;
	BScreen fScreen { B_MAIN_SCREEN_ID };
	const color_map* fColourMap = nullptr;
	bool fTracking = false;
};
