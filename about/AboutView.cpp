/*
 * Paints a person icon with one line of text beside it and swaps the icon for a newly made one as
 * pulses arrive. The constructor and Pulse both get the icon from _NewRandomIcon, which reads the
 * settings under their lock; Draw paints what the view already owns.
 */
#include "about/AboutView.h"

#include <algorithm>
#include <cmath>

#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>

#include "icon/PeopleBitmapCreator.h"
#include "prefs/Preferences.h"

namespace {

const BPoint kIconOrigin(10, 10);
const BPoint kTextOrigin(40, 28);
constexpr float kTextMargin = 10;

const char* const kAboutText = "People.zem v0.2a \xe2\x80\x94 by its makers";

} // namespace

AboutView::AboutView(BRect frame)
    : BView(frame, "AboutView", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED)
    , fPicture(_NewRandomIcon())
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// The icon's transparent pixels show the view colour.
	SetDrawingMode(B_OP_OVER);
}

AboutView::~AboutView() = default;

const char*
AboutView::AboutText()
{
	return kAboutText;
}

BBitmap*
AboutView::_NewRandomIcon()
{
	// Random colours ignore the set's own, but another window may be
	// rewriting the set just now.
	if (!gPrefs->Lock())
		return nullptr;
	// Borrowed from the set, so the bitmap is made before Unlock.
	const PeopleBitmapCreator* newest = gPrefs->fPrevious[0].get();
	BBitmap* icon = newest != nullptr
	    ? newest->CreateBitmap(PeopleBitmapCreator::kRandomLargeIcon)
	    : PeopleBitmapCreator().CreateBitmap(PeopleBitmapCreator::kRandomLargeIcon);
	gPrefs->Unlock();
	return icon;
}

void
AboutView::Pulse()
{
	// With a limit of 3, counts 1 and 2 return here and the third goes on.
	if (++fPulseCount < kPulsesPerChange)
		return;
	fPulseCount = 0;
	fPicture.reset(_NewRandomIcon());
	Invalidate();
}

void
AboutView::Draw(BRect)
{
	if (fPicture != nullptr) {
		MovePenTo(kIconOrigin);
		DrawBitmap(fPicture.get());
	}
	MovePenTo(kTextOrigin);
	DrawString(kAboutText);
}

void
AboutView::GetPreferredSize(float* width, float* height)
{
	// Text 200.3 wide needs 40 + 201 + 10 = 251.
	float needed = kTextOrigin.x + std::ceil(StringWidth(kAboutText)) + kTextMargin;
	if (width != nullptr)
		*width = std::max(Frame().Width(), needed);
	if (height != nullptr)
		*height = Frame().Height();
}
