/*
 * Draws the two colours and remembers which part is selected. A click is matched against fixed
 * rectangles, and _Select then flips the selection, tells the window and asks for a redraw.
 */
#include "icon/ShadingStyleView.h"

#include <interface/InterfaceDefs.h>
#include <interface/Window.h>

#include "base/MessageCodes.h"
#include "icon/Colours.h"

ShadingStyleView::ShadingStyleView(BRect frame)
    : BView(frame, "ShadingStyleView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    , fSkinColour(kWhite)
    , fShadedColour(kWhite)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// The six corners trace the union of kBottomArm and kRightArm, which MouseDown tests, so the
	// shape and the rectangles must change together.
	fBand.MoveTo(BPoint(1, 26));
	fBand.LineTo(BPoint(1, 41));
	fBand.LineTo(BPoint(41, 41));
	fBand.LineTo(BPoint(41, 1));
	fBand.LineTo(BPoint(26, 1));
	fBand.LineTo(BPoint(26, 26));
	fBand.Close();
}

ShadingStyleView::~ShadingStyleView() = default;

void
ShadingStyleView::SetColours(rgb_color skin, rgb_color shaded)
{
	fSkinColour = skin;
	fShadedColour = shaded;
	Invalidate();
}

void
ShadingStyleView::GetColours(rgb_color* skin, rgb_color* shaded) const
{
	if (skin != nullptr)
		*skin = fSkinColour;
	if (shaded != nullptr)
		*shaded = fShadedColour;
}

void
ShadingStyleView::Draw(BRect)
{
	SetLowColor(kBlack);
	// The part the palette sets has the thick solid outline.
	SetPenSize(fSkinSelected ? 2 : 1);
	SetHighColor(fSkinColour);
	FillRect(kSquare);
	StrokeRect(kSquare, fSkinSelected ? B_SOLID_LOW : B_MIXED_COLORS);

	SetPenSize(fSkinSelected ? 1 : 2);
	SetHighColor(fShadedColour);
	FillShape(&fBand);
	StrokeShape(&fBand, B_SOLID_LOW);
}

void
ShadingStyleView::MouseDown(BPoint where)
{
	// The gap between the parts belongs to neither: a click at (23, 10) does nothing.
	if (kSquare.Contains(where))
		_Select(Part::kSkin);
	else if (kBottomArm.Contains(where) || kRightArm.Contains(where))
		_Select(Part::kShaded);
}

void
ShadingStyleView::_Select(Part part)
{
	bool skin = part == Part::kSkin;
	// Clicking the selected part again must post nothing, because the window flips its own flag on
	// every kMsgShadingToggled.
	if (fSkinSelected == skin)
		return;
	fSkinSelected = skin;
	if (Window() != nullptr)
		Window()->PostMessage(kMsgShadingToggled);
	Invalidate();
}
