// The preview: the body at twice the icon's size in exactly the colours
// given, the fixed figure and bevel around it, one repaint per colour set.
#include "icon/LargePersonView.h"

#include <map>
#include <set>

#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>

#include "PeopleZemViewTestSupport.h"
#include "icon/Colours.h"
#include "icon/PeopleBitmapCreator.h"
#include "resources/ResourceLoaders.h"

using namespace colour_test;

namespace {

// The top left corner of kFrame, needed to turn the preview's coordinates into the window's. Both
// must change together.
constexpr BPoint kOrigin(10, 10);
// Edges are inclusive: the preview is 54 pixels wide and 69 high, so its own coordinates run from
// 0,0 to 53,68.
constexpr BRect kFrame(10, 10, 63, 78);

// Shows the preview in a window and reads back the pixels that were drawn. The window owns the
// view once it is added, so the fixture does not delete it.
class LargePersonViewTest : public ColourFixture {
protected:
	void SetUp() override
	{
		ColourFixture::SetUp();
		fWindow = MakeWindow<CountingWindow>(BRect(100, 100, 236, 324));
		fPreview = new LargePersonView(kFrame);
		fWindow->AddChild(fPreview);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	// The view belongs to the window's thread, so it is changed under the window's lock. The lock
	// is given back before the flush, because the window needs it to draw; pixels may be read only
	// after the flush.
	void SetColours(rgb_color skin, rgb_color shaded, rgb_color dbShaded)
	{
		fWindow->Lock();
		fPreview->SetColours(skin, shaded, dbShaded);
		fWindow->Unlock();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	// Takes the preview's own coordinates and adds its origin: 2,2 is read at 12,12 in the window.
	uint32 LocalPixel(int32 x, int32 y) const
	{
		return Pixel(fWindow, x + int32(kOrigin.x), y + int32(kOrigin.y));
	}

	// The colour of icon pixel (column, row) in the preview: all four
	// pixels of its block must agree.
	::testing::AssertionResult BlockIs(int32 column, int32 row, uint32 expected) const
	{
		// The block includes its right and bottom edge, which is why both loops run up to and
		// including them.
		BRect block = LargePersonView::BlockRect(column, row);
		for (int32 y = int32(block.top); y <= int32(block.bottom); y++) {
			for (int32 x = int32(block.left); x <= int32(block.right); x++) {
				if (LocalPixel(x, y) != expected) {
					return ::testing::AssertionFailure()
					    << "icon pixel " << column << "," << row << " shows "
					    << Hex(LocalPixel(x, y)) << " at " << x << "," << y << ", not "
					    << Hex(expected);
				}
			}
		}
		return ::testing::AssertionSuccess();
	}

	CountingWindow* fWindow = nullptr;
	LargePersonView* fPreview = nullptr;
};

// The left edge is 2 * column - 1 and the top 2 * row + 1: column 6 starts at 11, row 3 at 7. The
// figure is thus shifted against the field, and the outermost columns reach the bevel or lie
// beyond it.
TEST(LargePersonGeometryTest, EachIconPixelBecomesATwoByTwoBlock)
{
	EXPECT_EQ(LargePersonView::BlockRect(6, 3), BRect(11, 7, 12, 8));
	EXPECT_EQ(LargePersonView::BlockRect(25, 31), BRect(49, 63, 50, 64));
}

TEST_F(LargePersonViewTest, TheBodyMatchesTheLargeIconAtTwiceTheSize)
{
	// Palette colours, so the icon's snapping changes nothing.
	const uint8 indices[3] = { 40, 90, 150 };
	rgb_color colours[3];
	for (int32 i = 0; i < 3; i++)
		colours[i] = PaletteColour(indices[i]);
	SetColours(colours[0], colours[1], colours[2]);

	PeopleBitmapCreator model;
	// The same three colours go to the icon and to the preview, so the icon's pixels tell where
	// each colour has to appear.
	model.SetColours(colours[0], colours[1], colours[2]);
	std::unique_ptr<BBitmap> icon(model.CreateBitmap(PeopleBitmapCreator::kLargeIcon));
	ASSERT_NE(icon, nullptr);
	const uint8* bits = static_cast<const uint8*>(icon->Bits());
	// Counts the hits per colour. Without it an icon that contained none of the three indices
	// would pass with nothing compared.
	int32 found[3] = {};
	for (int32 row = 0; row < 32; row++) {
		for (int32 column = 0; column < 32; column++) {
			uint8 index = bits[row * icon->BytesPerRow() + column];
			for (int32 i = 0; i < 3; i++) {
				if (index != indices[i])
					continue;
				found[i]++;
				EXPECT_TRUE(BlockIs(column, row, Packed(colours[i])));
			}
		}
	}
	for (int32 i = 0; i < 3; i++)
		EXPECT_GT(found[i], 0) << "no pixel of colour " << i << " in the icon";
}

// The preview draws the colours directly, while an icon would replace each by its nearest palette
// entry. Skin and shade are looked up at the two pixels an icon's colours are read from.
TEST_F(LargePersonViewTest, ColoursAreShownAsGivenWithoutSnapping)
{
	constexpr rgb_color skin = { 1, 2, 3, 255 };
	constexpr rgb_color shaded = { 251, 252, 253, 255 };
	constexpr rgb_color dbShaded = { 128, 1, 129, 255 };
	SetColours(skin, shaded, dbShaded);
	// Pixel 426 (10, 13) is skin, 528 (16, 16) shaded; (16, 19) a crease.
	EXPECT_TRUE(BlockIs(10, 13, Packed(skin)));
	EXPECT_TRUE(BlockIs(16, 16, Packed(shaded)));
	EXPECT_TRUE(BlockIs(16, 19, Packed(dbShaded)));
}

// Samples single places by hand. Two blacks are told apart here, the pure one of the outline and
// palette entry 0 in the head, and places that are left out must show the white field.
TEST_F(LargePersonViewTest, TheFixedFigureKeepsItsOwnColours)
{
	SetColours(PaletteColour(40), PaletteColour(90), PaletteColour(150));
	struct Row {
		int32 column;
		int32 row;
		uint32 expected;
		const char* what;
	} rows[] = {
		{ 2, 2, Packed(kWhite), "field" },
		{ 6, 10, Packed(kBlack), "body outline" },
		{ 12, 31, Packed(kBlack), "body outline" },
		{ 12, 3, Packed(PaletteColour(0)), "head, palette black" },
		{ 15, 6, Packed(PaletteColour(0)), "head, palette black" },
		{ 11, 10, Packed(PaletteColour(0)), "neck, palette black" },
		{ 10, 5, Packed(PaletteColour(63)), "eye white" },
		{ 11, 6, Packed(PaletteColour(63)), "eye white" },
		{ 14, 6, Packed(PaletteColour(9)), "entry 9 instead of 11" },
		{ 13, 6, Packed(PaletteColour(21)), "head grey" },
		{ 17, 22, Packed(PaletteColour(10)), "shadow" },
		{ 18, 23, Packed(PaletteColour(11)), "shadow" },
		{ 25, 26, Packed(kWhite), "shadow tip left out" },
		{ 25, 27, Packed(kWhite), "shadow tip left out" },
		{ 7, 10, Packed(kWhite), "body highlight left out" },
		{ 13, 13, Packed(kWhite), "body highlight left out" },
	};
	for (const Row& row : rows)
		EXPECT_TRUE(BlockIs(row.column, row.row, row.expected)) << row.what;
}

// Pixel by pixel from the template the icons are rendered from: what the
// preview shows follows the resource, with only the view's own few
// exceptions.
TEST_F(LargePersonViewTest, EveryBlockFollowsTheTemplate)
{
	// Three different indices, so a body part painted in another part's colour is noticed.
	const uint8 body[3] = { 40, 90, 150 };
	SetColours(PaletteColour(body[0]), PaletteColour(body[1]), PaletteColour(body[2]));
	std::unique_ptr<BBitmap> figure(LoadResourceBitmap("Person Large"));
	ASSERT_NE(figure, nullptr);
	// Pairs of column and row, in that order, where the template has a pixel but the preview shows
	// the field.
	const std::set<std::pair<int32, int32>> leftOut = { { 25, 26 }, { 25, 27 }, { 7, 10 },
		{ 8, 11 }, { 9, 11 }, { 10, 12 }, { 11, 12 }, { 12, 13 }, { 13, 13 } };
	// Maps each index that stands for a body colour to the one chosen above; indices not listed
	// keep their own palette colour.
	const std::map<uint8, uint8> placeholders
	    = { { 249, body[0] }, { 125, body[1] }, { 197, body[2] } };
	// Inside the bevel; the blocks of the outer rows and columns reach it.
	const BRect field(2, 2, 51, 66);
	const uint8* bits = static_cast<const uint8*>(figure->Bits());
	for (int32 row = 0; row < 32; row++) {
		for (int32 column = 0; column < 32; column++) {
			uint8 index = bits[row * figure->BytesPerRow() + column];
			// A transparent pixel shows the field only if its whole block lies inside. Column 1
			// covers 1 to 2 and column 26 covers 51 to 52, so both touch the bevel and are
			// skipped, as is row 0. Pixels that are not transparent are compared wherever they
			// are.
			if (index == 255 && !field.Contains(LargePersonView::BlockRect(column, row)))
				continue;
			uint32 expected = Packed(PaletteColour(index));
			// Comes before the placeholders, because a place that is left out is white whatever
			// index the template has there.
			if (index == 255 || leftOut.count({ column, row }) != 0)
				expected = Packed(kWhite);
			else if (placeholders.count(index) != 0)
				expected = Packed(PaletteColour(placeholders.at(index)));
			else if (column == 14 && row == 6)
				expected = Packed(PaletteColour(9));
			// The outline is pure black, the head's black the palette's.
			if (index == 0 && BlockIs(column, row, Packed(kBlack)))
				continue;
			// An index 0 block that is not pure black arrives here and must show the palette's
			// black, or white if it is left out.
			EXPECT_TRUE(BlockIs(column, row, expected));
		}
	}
}

// From the outside in: kTopLine runs along the top and left edge, kNextLine one pixel further in,
// and the panel colour closes the right and bottom side at 52 and 67. Column 53 and row 68 lie
// outside the bevel and are white. The field spans 2,2 to 51,66.
TEST_F(LargePersonViewTest, TheBevelSinksTheField)
{
	// Asked for when the test runs, since the panel colour is a system setting.
	uint32 panel = Packed(ui_color(B_PANEL_BACKGROUND_COLOR));
	struct Row {
		int32 x;
		int32 y;
		uint32 expected;
	} rows[] = {
		{ 0, 0, Packed(kTopLine) },
		{ 52, 0, Packed(kTopLine) },
		{ 0, 67, Packed(kTopLine) },
		{ 1, 1, Packed(kNextLine) },
		{ 51, 1, Packed(kNextLine) },
		{ 1, 66, Packed(kNextLine) },
		{ 53, 0, Packed(kWhite) },
		{ 53, 68, Packed(kWhite) },
		{ 0, 68, Packed(kWhite) },
		{ 52, 1, panel },
		{ 52, 67, panel },
		{ 2, 67, panel },
		{ 2, 2, Packed(kWhite) },
		{ 51, 66, Packed(kWhite) },
	};
	for (const Row& row : rows) {
		// Compared as hex text, so a failure prints readable colours.
		EXPECT_EQ(Hex(LocalPixel(row.x, row.y)), Hex(row.expected))
		    << "at " << row.x << "," << row.y;
	}
}

TEST_F(LargePersonViewTest, NewColoursRepaintTheViewOnce)
{
	// Drops what was presented while the window opened, so that the count covers the colour change
	// alone.
	fBackend->ClearPresents(Surface(fWindow));
	SetColours(PaletteColour(40), PaletteColour(90), PaletteColour(150));
	// Three new colours make one repaint; invalidating once per colour could present the view up
	// to three times.
	EXPECT_EQ(fBackend->CountPresents(Surface(fWindow)), 1);
	// The rectangles are in the window's coordinates, as kFrame is, so they are compared without
	// adding the origin.
	for (const BRect& rect : fBackend->Presented(Surface(fWindow)))
		EXPECT_TRUE(kFrame.Contains(rect)) << "presented outside the preview";
	EXPECT_TRUE(BlockIs(10, 13, Packed(PaletteColour(40))));
}

} // namespace
