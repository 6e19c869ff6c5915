/*
 * Shows one colour set as a small bitmap and passes clicks on it to the parent panel. _TakeEntry
 * derives the bitmap, the enabled flag and the drawing mode from the entry, and the drawing and
 * mouse methods work from that state. The entry itself is not kept, so a change to it shows only
 * after another UpdateImage.
 */
#include "icon/PreviousIconView.h"

#include "icon/Colours.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"

PreviousIconView::PreviousIconView(BRect frame, const PeopleBitmapCreator* entry, int32 index)
    : BView(frame, "PreviousIconView", B_FOLLOW_NONE, B_WILL_DRAW)
    , fIndex(index)
{
	SetViewColor(kWhite);
	_TakeEntry(entry);
}

PreviousIconView::~PreviousIconView() = default;

void
PreviousIconView::_TakeEntry(const PeopleBitmapCreator* entry)
{
	fEnabled = entry != nullptr && entry->HaveIcon();
	// A set that was never stored fades into the white well.
	SetDrawingMode(fEnabled ? B_OP_OVER : B_OP_BLEND);
	// A null entry leaves no bitmap, and Draw then stops before DrawBitmap.
	fBitmap.reset(
	    entry != nullptr ? entry->CreateBitmap(PeopleBitmapCreator::kSmallIcon) : nullptr);
}

void
PreviousIconView::UpdateImage(const PeopleBitmapCreator* entry)
{
	_TakeEntry(entry);
	Invalidate();
}

void
PreviousIconView::MessageReceived(BMessage*)
{ }

void
PreviousIconView::Draw(BRect)
{
	drawing_mode mode = DrawingMode();
	// Both flags are tested because UpdateImage can disable a button that is still highlighted.
	if (fHighlighted && fEnabled) {
		SetDrawingMode(B_OP_OVER);
		SetHighColor(kNiceBlue);
		FillRect(Bounds());
	}
	SetDrawingMode(mode);
	if (fBitmap == nullptr)
		return;
	MovePenTo(1, 1);
	DrawBitmap(fBitmap.get());
}

void
PreviousIconView::MouseMoved(BPoint, uint32 transit, const BMessage*)
{
	if (!fEnabled)
		return;
	if (transit == B_ENTERED_VIEW)
		fHighlighted = true;
	else if (transit == B_EXITED_VIEW)
		fHighlighted = false;
	else
		return;
	Invalidate();
}

void
PreviousIconView::MouseDown(BPoint)
{
	if (!fEnabled)
		return;
	if (PeopleZemView* panel = dynamic_cast<PeopleZemView*>(Parent()))
		panel->PreviousSelected(fIndex);
}
