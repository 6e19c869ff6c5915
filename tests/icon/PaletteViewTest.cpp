// The palette: cell geometry and hit test, picks by click and drag (also
// when the pointer leaves the window), and the partial redraw of a pick.
#include "icon/PaletteView.h"

#include <interface/InterfaceDefs.h>

#include "PeopleZemViewTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/Colours.h"

using namespace colour_test;

namespace {

// The palette where the colouring window puts it.
constexpr BPoint kOrigin(10, 98);

// Hosts a PaletteView in a counting window, so a test can inject pointer input and then look at
// three results: the messages sent to the window, the state of the view and the pixels on the
// surface. The window handles input in its own thread, so a test has to call Flush() after
// injecting and before reading any of them.
class PaletteViewTest : public ColourFixture {
protected:
	void SetUp() override
	{
		// The base SetUp() has to come first, because it starts the backend and sets gPrefs before
		// any window is made.
		ColourFixture::SetUp();
		fWindow = MakeWindow<CountingWindow>(BRect(100, 100, 236, 324));
		fPalette = new PaletteView(BRect(10, 98, 126, 214), "PaletteView");
		fWindow->AddChild(fPalette);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	int32 Picks() { return fWindow->Count(kMsgPaletteChanged); }

	// Takes the window's lock, since the window's thread changes the index while it handles input.
	int32 Selected()
	{
		fWindow->Lock();
		int32 index = fPalette->SelectedIndex();
		fWindow->Unlock();
		return index;
	}

	bool Tracking()
	{
		fWindow->Lock();
		bool tracking = fPalette->IsTracking();
		fWindow->Unlock();
		return tracking;
	}

	// The backend takes window coordinates, so these helpers add the palette's origin: local (5,
	// 5) is injected at (15, 103).
	void Down(BPoint local) { fBackend->InjectMouseDown(Surface(fWindow), local + kOrigin); }
	void Move(BPoint local) { fBackend->InjectMouseMoved(Surface(fWindow), local + kOrigin); }
	void Up(BPoint local) { fBackend->InjectMouseUp(Surface(fWindow), local + kOrigin); }
	void Flush() { Settle(fWindow); }

	uint32 LocalPixel(int32 x, int32 y) const
	{
		return Pixel(fWindow, x + int32(kOrigin.x), y + int32(kOrigin.y));
	}

	CountingWindow* fWindow = nullptr;
	PaletteView* fPalette = nullptr;
};

TEST(PaletteGeometryTest, CellsAreSixPixelsOnASevenPixelPitch)
{
	struct Row {
		int32 index;
		BRect cell;
	} rows[] = {
		{ 0, BRect(3, 3, 8, 8) },
		{ 1, BRect(10, 3, 15, 8) },
		{ 15, BRect(108, 3, 113, 8) },
		{ 16, BRect(3, 10, 8, 15) },
		{ 17, BRect(10, 10, 15, 15) },
		{ 255, BRect(108, 108, 113, 113) },
	};
	for (const Row& row : rows) {
		EXPECT_EQ(PaletteView::CellRect(row.index), row.cell) << "index " << row.index;
		// The hit area is one pixel larger on each side, so neighbours overlap: cell 0 covers 2 to
		// 9 and cell 1 covers 9 to 16, and column 9 belongs to both.
		EXPECT_EQ(PaletteView::HitRect(row.index), row.cell.InsetByCopy(-1, -1))
		    << "index " << row.index;
	}
}

TEST_F(PaletteViewTest, AClickPicksTheLowestIndexWhoseAreaHoldsThePoint)
{
	struct Row {
		BPoint where;
		int32 index; // -1: nothing is picked
	} rows[] = {
		{ BPoint(9, 9), 0 }, // the corner shared by 0, 1, 16 and 17
		{ BPoint(2, 2), 0 },
		{ BPoint(10, 9), 1 },
		{ BPoint(9, 10), 16 },
		{ BPoint(16, 16), 17 },
		{ BPoint(114, 2), 15 },
		{ BPoint(114, 114), 255 },
		{ BPoint(50, 50), 102 },
		{ BPoint(115, 115), -1 },
		{ BPoint(1, 1), -1 },
		{ BPoint(1, 50), -1 },
		{ BPoint(50, 115), -1 },
	};
	// The hit areas together run from 2 to 114, which leaves 1 and 115 outside. (10, 9) lies in
	// cells 1 and 17 and gives 1; (9, 10) lies in 16 and 17 and gives 16.
	for (const Row& row : rows) {
		// This clears the counts but not the selection, which stays from the row before. A row
		// that expects no pick therefore checks the count alone.
		fWindow->Reset();
		Down(row.where);
		Up(row.where);
		Flush();
		if (row.index < 0) {
			EXPECT_EQ(Picks(), 0) << "at " << row.where.x << "," << row.where.y;
			continue;
		}
		EXPECT_EQ(Picks(), 1) << "at " << row.where.x << "," << row.where.y;
		EXPECT_EQ(Selected(), row.index) << "at " << row.where.x << "," << row.where.y;
	}
}

TEST_F(PaletteViewTest, TheFirstValueIsEntry31AndNoCellIsMarked)
{
	fWindow->Lock();
	rgb_color value = fPalette->ValueAsColour();
	BRect selection = fPalette->SelectionRect();
	fWindow->Unlock();
	EXPECT_EQ(value, PaletteColour(31));
	// An invalid rectangle means that no cell is marked, although the view already has a value.
	EXPECT_FALSE(selection.IsValid());
	// Cell 31 shows its colour in a black outline like every other.
	BRect cell = PaletteView::CellRect(31);
	EXPECT_EQ(Hex(LocalPixel(int32(cell.left), int32(cell.top))), Hex(Packed(kBlack)));
	EXPECT_EQ(
	    Hex(LocalPixel(int32(cell.left) + 2, int32(cell.top) + 2)), Hex(Packed(PaletteColour(31))));
}

TEST_F(PaletteViewTest, TheGridShowsEveryColourInABlackWellInsideTheBevel)
{
	// Entry 255 is the transparent colour; its alpha is not compared.
	constexpr uint32 kRGB = 0x00ffffff;
	for (int32 i = 0; i < PaletteView::kColourCount; i++) {
		BRect cell = PaletteView::CellRect(i);
		int32 left = int32(cell.left);
		int32 top = int32(cell.top);
		uint32 colour = Packed(PaletteColour(uint8(i))) & kRGB;
		// Within a cell, offsets 1 to 4 hold the colour, 0 and 5 the outline, and 6 is the gap
		// before the next cell. For cell 0 that gives colour at 4 to 7, outline at 3 and 8, and
		// the gap at 9.
		ASSERT_EQ(Hex(LocalPixel(left + 1, top + 1) & kRGB), Hex(colour)) << "centre of cell " << i;
		ASSERT_EQ(Hex(LocalPixel(left + 4, top + 4) & kRGB), Hex(colour)) << "centre of cell " << i;
		ASSERT_EQ(Hex(LocalPixel(left, top + 3)), Hex(Packed(kBlack))) << "outline of " << i;
		ASSERT_EQ(Hex(LocalPixel(left + 5, top + 3)), Hex(Packed(kBlack))) << "outline of " << i;
		ASSERT_EQ(Hex(LocalPixel(left + 6, top + 6)), Hex(Packed(kBlack))) << "gap after " << i;
	}
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	struct Row {
		int32 x;
		int32 y;
		rgb_color colour;
	} rows[] = {
		{ 0, 0, kTopLine },
		{ 115, 0, kTopLine },
		{ 0, 115, kTopLine },
		{ 1, 1, kNextLine },
		{ 114, 1, kNextLine },
		{ 1, 114, kNextLine },
		{ 116, 0, kWhite },
		{ 116, 116, kWhite },
		{ 0, 116, kWhite },
		{ 115, 1, panel },
		{ 115, 115, panel },
		{ 1, 115, panel },
		{ 2, 2, kBlack },
		{ 114, 114, kBlack },
		{ 2, 114, kBlack },
	};
	// At the top and left the bevel has its two lines at 0 and 1; at the right and bottom it has
	// the panel colour at 115 and white at 116. The black well fills 2 to 114.
	for (const Row& row : rows) {
		EXPECT_EQ(Hex(LocalPixel(row.x, row.y)), Hex(Packed(row.colour)))
		    << "at " << row.x << "," << row.y;
	}
}

TEST_F(PaletteViewTest, APickRedrawsOnlyTheTwoChangedCells)
{
	// A new palette has no marked cell, so this first pick gives the second one an old cell to
	// restore. It must be flushed before ClearPresents(), or its own rectangles would be counted
	// with those of the second pick.
	Down(BPoint(5, 5));
	Up(BPoint(5, 5));
	Flush();
	fBackend->ClearPresents(Surface(fWindow));

	// From cell 0 to cell 37 (column 5, row 2).
	BRect picked = PaletteView::CellRect(37);
	Down(picked.LeftTop() + BPoint(2, 2));
	Up(picked.LeftTop() + BPoint(2, 2));
	Flush();

	// Presented rectangles are in window coordinates: cell 37 at (38, 17) becomes (48, 115).
	BRect oldCell = PaletteView::CellRect(0).OffsetByCopy(kOrigin.x, kOrigin.y);
	BRect newCell = picked.OffsetByCopy(kOrigin.x, kOrigin.y);
	BRegion presented;
	// Each rectangle has to fit inside one of the cells, so a single one spanning both fails. The
	// region adds the pieces up, so a cell may arrive in several.
	for (const BRect& rect : fBackend->Presented(Surface(fWindow))) {
		presented.Include(rect);
		EXPECT_TRUE(oldCell.Contains(rect) || newCell.Contains(rect))
		    << "presented " << rect.left << "," << rect.top << " - " << rect.right << ","
		    << rect.bottom << " outside the two cells";
	}
	EXPECT_TRUE(presented.Contains(oldCell)) << "the old cell was not presented";
	EXPECT_TRUE(presented.Contains(newCell)) << "the new cell was not presented";

	// The picked cell has the white outline; the old one is back to black.
	int32 left = int32(picked.left);
	int32 top = int32(picked.top);
	EXPECT_EQ(Hex(LocalPixel(left, top)), Hex(Packed(kWhite)));
	EXPECT_EQ(Hex(LocalPixel(left + 5, top + 5)), Hex(Packed(kWhite)));
	EXPECT_EQ(Hex(LocalPixel(left + 2, top + 2)), Hex(Packed(PaletteColour(37))));
	EXPECT_EQ(Hex(LocalPixel(3, 3)), Hex(Packed(kBlack)));
	EXPECT_EQ(Hex(LocalPixel(8, 8)), Hex(Packed(kBlack)));
	EXPECT_EQ(Hex(LocalPixel(5, 5)), Hex(Packed(PaletteColour(0))));
}

TEST_F(PaletteViewTest, PickingTheSelectedCellAgainKeepsItsWhiteOutline)
{
	// In the second round the old and the new cell are the same, so restoring the black outline
	// after drawing the white one would lose the mark.
	for (int32 i = 0; i < 2; i++) {
		Down(BPoint(50, 50));
		Up(BPoint(50, 50));
		Flush();
	}
	EXPECT_EQ(Picks(), 2);
	BRect cell = PaletteView::CellRect(102);
	EXPECT_EQ(Hex(LocalPixel(int32(cell.left), int32(cell.top))), Hex(Packed(kWhite)));
	EXPECT_EQ(Hex(LocalPixel(int32(cell.left) + 3, int32(cell.top) + 3)),
	    Hex(Packed(PaletteColour(102))));
}

TEST_F(PaletteViewTest, EveryMoveOfADragPicksEvenWithinOneCell)
{
	Down(BPoint(11, 11));
	Flush();
	EXPECT_TRUE(Tracking());
	for (BPoint where : { BPoint(12, 11), BPoint(12, 12), BPoint(13, 13), BPoint(11, 13) })
		Move(where);
	Flush();
	// The press picks once and the four moves once each; all five points lie within 9 to 16, the
	// hit area of cell 17.
	EXPECT_EQ(Picks(), 5);
	EXPECT_EQ(Selected(), 17);
	Up(BPoint(11, 13));
	Flush();
	EXPECT_FALSE(Tracking());
}

TEST_F(PaletteViewTest, ADragThatLeavesTheWindowPicksAgainWhenItComesBack)
{
	Down(BPoint(5, 5));
	Move(BPoint(40, 5));
	Flush();
	EXPECT_EQ(Picks(), 2);
	EXPECT_EQ(Selected(), 5);

	// Out of the palette and out of the window, with the button held.
	Move(BPoint(40, -60));
	Move(BPoint(-40, -120));
	Move(BPoint(300, 300));
	Flush();
	EXPECT_EQ(Picks(), 2);
	EXPECT_TRUE(Tracking());

	// 100 lies in the hit areas of column 13 (93 to 100) and column 14 (100 to 107), and likewise
	// for the rows, so the lowest index wins: 221.
	Move(BPoint(100, 100));
	Flush();
	EXPECT_EQ(Picks(), 3);
	EXPECT_EQ(Selected(), 13 * 16 + 13);

	// The release is outside the window as well. It still has to reach the palette, or the next
	// move would pick.
	Up(BPoint(300, 300));
	Flush();
	EXPECT_FALSE(Tracking());
	Move(BPoint(5, 5));
	Flush();
	EXPECT_EQ(Picks(), 3) << "a move after the release picked";
}

TEST_F(PaletteViewTest, MovesWithoutAButtonPickNothing)
{
	for (BPoint where : { BPoint(5, 5), BPoint(50, 50), BPoint(100, 100) })
		Move(where);
	Flush();
	EXPECT_EQ(Picks(), 0);
	EXPECT_EQ(Selected(), PaletteView::kFirstIndex);
}

TEST_F(PaletteViewTest, ADownOnTheBevelTracksButPicksOnlyOverACell)
{
	// (1, 1) is outside the hit areas, so the press starts a drag without a pick; the move to (3,
	// 3) then picks cell 0 without a new press.
	Down(BPoint(1, 1));
	Flush();
	EXPECT_EQ(Picks(), 0);
	Move(BPoint(3, 3));
	Flush();
	EXPECT_EQ(Picks(), 1);
	EXPECT_EQ(Selected(), 0);
	Up(BPoint(3, 3));
	Flush();
}

} // namespace
