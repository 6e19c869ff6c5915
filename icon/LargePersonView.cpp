#include "icon/LargePersonView.h"

#include <interface/InterfaceDefs.h>

#include "icon/Colours.h"
#include "icon/PaletteView.h"

namespace {

// The large person figure, one character per pixel (see PaletteIndex). It
// is part of this view's drawing, so the preview keeps its look whatever
// the icon resources hold.
constexpr int32 kSize = 32;
constexpr const char* kFigure[kSize] = {
	"................................",
	"................................",
	"................................",
	"..........aaKc..................",
	".........blkhca.................",
	"........blWWlieK................",
	"........alWWligK................",
	"........bimlkhcK................",
	"........acijigcK................",
	".......KSKfgcgK.................",
	"......KWSHKKKKHKK...............",
	"......KSWWHHHHHHSK..............",
	"......KSSSWWSSSSHK..............",
	"......KSSSSSWWSHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	".......KSSSSSSHHDK..............",
	".......KSSSSSSHDK...............",
	".......KSSDSSSDDK...............",
	".......KSSDSSDDHKf..............",
	".......KSSDSSHHHKfgf............",
	".......KSSDSSHHHKfgfgg..........",
	".......KSSDSSHHHKfgfggfg........",
	".......KSSDSSHHHKfgfggfggf......",
	".......KSSDSSHHHKfgfggfggf......",
	".......KSSDSSHHHKfgfggfg........",
	".......KKSDSSHHHKfgfgg..........",
	".........KKSSHHKfgfg............",
	"...........KKKKfgfg.............",
};

constexpr uint8 kTransparent = 255;
constexpr uint8 kSkin = 249;
constexpr uint8 kShaded = 125;
constexpr uint8 kDBShaded = 197;

uint8
PaletteIndex(char pixel)
{
	static constexpr struct {
		char pixel;
		uint8 index;
	} kLegend[] = {
		{ 'S', kSkin },
		{ 'H', kShaded },
		{ 'D', kDBShaded },
		{ 'K', 0 },
		{ 'W', 63 },
		{ 'a', 2 },
		{ 'b', 4 },
		{ 'c', 8 },
		{ 'e', 9 },
		{ 'f', 10 },
		{ 'g', 11 },
		{ 'h', 17 },
		{ 'i', 21 },
		{ 'j', 22 },
		{ 'k', 24 },
		{ 'l', 27 },
		{ 'm', 28 },
		{ 'n', 29 },
		{ 'o', 30 },
	};
	for (const auto& entry : kLegend) {
		if (entry.pixel == pixel)
			return entry.index;
	}
	return kTransparent;
}

struct Pixel {
	int32 column;
	int32 row;
};

bool
IsOneOf(int32 column, int32 row, std::initializer_list<Pixel> pixels)
{
	for (const Pixel& pixel : pixels) {
		if (pixel.column == column && pixel.row == row)
			return true;
	}
	return false;
}

// Black pixels of the head and neck that take the palette's entry 0; every
// other black pixel is the body's outline.
bool
IsInnerBlack(int32 column, int32 row)
{
	if (column == 15 && row >= 5 && row <= 8)
		return true;
	if (row == 10 && column >= 10 && column <= 13)
		return true;
	return IsOneOf(column, row, { { 12, 3 }, { 9, 9 }, { 14, 9 } });
}

// Pixels the white field shows through: the highlights inside the body and
// the shadow's two lowest right-hand pixels.
bool
IsLeftOut(int32 column, int32 row)
{
	return IsOneOf(column, row,
	    { { 25, 26 }, { 25, 27 }, { 7, 10 }, { 8, 11 }, { 9, 11 }, { 10, 12 }, { 11, 12 },
	        { 12, 13 }, { 13, 13 } });
}

// The colour a fixed pixel is drawn in; false for pixels not drawn.
bool
FixedColour(int32 column, int32 row, const color_map* map, rgb_color* colour)
{
	uint8 index = PaletteIndex(kFigure[row][column]);
	if (index == kTransparent || index == kSkin || index == kShaded || index == kDBShaded)
		return false;
	if (IsLeftOut(column, row))
		return false;
	if (index == 0 && !IsInnerBlack(column, row))
		*colour = kBlack;
	else if (column == 14 && row == 6)
		*colour = map->color_list[9];
	else
		*colour = map->color_list[index];
	return true;
}

// The blocks of one body index, runs of a row joined.
std::vector<BRect>
BodyRuns(uint8 wanted)
{
	std::vector<BRect> runs;
	for (int32 row = 0; row < kSize; row++) {
		for (int32 column = 0; column < kSize; column++) {
			if (PaletteIndex(kFigure[row][column]) != wanted)
				continue;
			BRect block = LargePersonView::BlockRect(column, row);
			if (!runs.empty() && runs.back().top == block.top
			    && runs.back().right + 1 == block.left)
				runs.back().right = block.right;
			else
				runs.push_back(block);
		}
	}
	return runs;
}

} // namespace

LargePersonView::LargePersonView(BRect frame)
    : BView(frame, "LargePersonView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    , fBounds(frame.OffsetToCopy(0, 0))
    , fSkinColour(kWhite)
    , fShadedColour(kWhite)
    , fDBShadedColour(kWhite)
    , fColourMap(fScreen.ColorMap())
    , fSkinRuns(BodyRuns(kSkin))
    , fShadedRuns(BodyRuns(kShaded))
    , fDBShadedRuns(BodyRuns(kDBShaded))
{
	// The recorded field covers the whole view.
	SetViewColor(B_TRANSPARENT_COLOR);
}

LargePersonView::~LargePersonView() = default;

BRect
LargePersonView::BlockRect(int32 column, int32 row)
{
	float left = float(2 * column - 1);
	float top = float(2 * row + 1);
	return BRect(left, top, left + 1, top + 1);
}

void
LargePersonView::SetColours(rgb_color skin, rgb_color shaded, rgb_color dbShaded)
{
	fSkinColour = skin;
	fShadedColour = shaded;
	fDBShadedColour = dbShaded;
	Invalidate();
}

void
LargePersonView::GetColours(rgb_color* skin, rgb_color* shaded, rgb_color* dbShaded) const
{
	if (skin != nullptr)
		*skin = fSkinColour;
	if (shaded != nullptr)
		*shaded = fShadedColour;
	if (dbShaded != nullptr)
		*dbShaded = fDBShadedColour;
}

void
LargePersonView::AttachedToWindow()
{
	fColourMap = fScreen.ColorMap();
	if (fPicture.IsEmpty())
		_RecordFigure();
}

void
LargePersonView::_RecordFigure()
{
	BeginPicture(&fPicture);
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetHighColor(kWhite);
	FillRect(fBounds);
	_DrawBevel();
	fBounds.InsetBy(2, 2);

	for (int32 row = 0; row < kSize; row++) {
		for (int32 column = 0; column < kSize; column++) {
			rgb_color colour;
			if (!FixedColour(column, row, fColourMap, &colour))
				continue;
			SetHighColor(colour);
			FillRect(BlockRect(column, row));
		}
	}
	EndPicture();
}

void
LargePersonView::_DrawBevel()
{
	StrokeWellBevel(this, fBounds);
	// The inner bottom and right line is drawn in the panel colour.
	SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	StrokeLine(BPoint(fBounds.left + 1, fBounds.bottom - 1),
	    BPoint(fBounds.right - 1, fBounds.bottom - 1));
	StrokeLine(
	    BPoint(fBounds.right - 1, fBounds.top + 1), BPoint(fBounds.right - 1, fBounds.bottom - 1));
}

void
LargePersonView::Draw(BRect)
{
	MovePenTo(0, 0);
	DrawPicture(&fPicture);
	SetHighColor(fSkinColour);
	_FillRuns(fSkinRuns);
	SetHighColor(fShadedColour);
	_FillRuns(fShadedRuns);
	SetHighColor(fDBShadedColour);
	_FillRuns(fDBShadedRuns);
}

void
LargePersonView::_FillRuns(const std::vector<BRect>& runs)
{
	for (const BRect& run : runs)
		FillRect(run);
}
