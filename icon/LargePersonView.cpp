#include "icon/LargePersonView.h"

#include <memory>

#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>

#include "icon/Colours.h"
#include "icon/PaletteView.h"
#include "resources/ResourceLoaders.h"

namespace {

constexpr uint8 kTransparent = 255;
constexpr uint8 kSkin = 249;
constexpr uint8 kShaded = 125;
constexpr uint8 kDBShaded = 197;

// The large person template, row by row, one palette index per pixel: the
// figure the icons are rendered from, so the preview shows the same one.
// Empty when the template cannot be loaded; the view then shows only its
// field and bevel.
LargePersonView::Figure
LoadFigure()
{
	LargePersonView::Figure figure;
	std::unique_ptr<BBitmap> bitmap(LoadResourceBitmap("Person Large"));
	if (!bitmap || bitmap->ColorSpace() != B_CMAP8)
		return figure;
	BRect bounds = bitmap->Bounds();
	figure.width = int32(bounds.Width()) + 1;
	figure.height = int32(bounds.Height()) + 1;
	if (bitmap->BytesPerRow() < figure.width
	    || bitmap->BitsLength() < bitmap->BytesPerRow() * figure.height)
		return LargePersonView::Figure();
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	for (int32 row = 0; row < figure.height; row++) {
		const uint8* from = bits + size_t(row) * size_t(bitmap->BytesPerRow());
		figure.indices.insert(figure.indices.end(), from, from + figure.width);
	}
	return figure;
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

// The colour a fixed pixel of that index is drawn in; false for pixels
// not drawn.
bool
FixedColour(int32 column, int32 row, uint8 index, const color_map* map, rgb_color* colour)
{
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
BodyRuns(const LargePersonView::Figure& figure, uint8 wanted)
{
	std::vector<BRect> runs;
	for (int32 row = 0; row < figure.height; row++) {
		for (int32 column = 0; column < figure.width; column++) {
			if (figure.At(column, row) != wanted)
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
    , fFigure(LoadFigure())
    , fSkinRuns(BodyRuns(fFigure, kSkin))
    , fShadedRuns(BodyRuns(fFigure, kShaded))
    , fDBShadedRuns(BodyRuns(fFigure, kDBShaded))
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

	for (int32 row = 0; row < fFigure.height; row++) {
		for (int32 column = 0; column < fFigure.width; column++) {
			rgb_color colour;
			if (!FixedColour(column, row, fFigure.At(column, row), fColourMap, &colour))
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
