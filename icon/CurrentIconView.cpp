/*
 * Owns one bitmap and paints it inside a frame, replacing and redrawing it on SetIcon.
 */
#include "icon/CurrentIconView.h"

#include "icon/Colours.h"

CurrentIconView::CurrentIconView(BRect frame, BBitmap* icon)
    : BView(frame, "CurrentIconView", B_FOLLOW_NONE, B_WILL_DRAW)
    , fIcon(icon)
{
	SetViewColor(kWhite);
	// Transparent pixels of the icon leave the white view colour showing.
	SetDrawingMode(B_OP_OVER);
}

CurrentIconView::~CurrentIconView() = default;

void
CurrentIconView::SetIcon(BBitmap* icon)
{
	fIcon.reset(icon);
	Invalidate();
}

void
CurrentIconView::Draw(BRect)
{
	SetHighColor(kBlack);
	StrokeRect(Bounds());
	if (fIcon == nullptr)
		return;
	MovePenTo(2, 2);
	DrawBitmap(fIcon.get());
}
