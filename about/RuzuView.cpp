/*
 * Shows a picture and a caption for a random mood and changes both when the pulse count reaches a
 * random wait. _SetMood loads the pair from the settings, Draw paints it, and Pulse counts and
 * then picks the next wait and mood.
 */
#include "about/RuzuView.h"

#include <cstdio>
#include <cstdlib>

#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>

#include "prefs/Preferences.h"

RuzuView::RuzuView()
    : BView(BRect(10, 10, 182, 42), "RuzuView", B_FOLLOW_NONE, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// The picture's transparent pixels show the view colour.
	SetDrawingMode(B_OP_OVER);
	fPulseCount = 0;
	// The wait is drawn before the mood, always in this order.
	fChangeCount = rand() % kLongestWait + 1;
	_SetMood(rand() % kMoodCount);
}

RuzuView::~RuzuView() = default;

void
RuzuView::_SetMood(int32 mood)
{
	fMood = mood;
	fPicture.reset(gPrefs->LoadRuzuBitmap(mood));
	const char* caption = gPrefs->LoadRuzuString(mood);
	fCaption = caption != nullptr ? caption : "";
}

void
RuzuView::Draw(BRect)
{
	if (fPicture != nullptr) {
		MovePenTo(0, 0);
		DrawBitmap(fPicture.get());
	}
	MovePenTo(40, 18);
	DrawString(fCaption);
}

void
RuzuView::Pulse()
{
	fPulseCount++;
	printf("pulse: %d and next %d\n", int(fPulseCount), int(fChangeCount));
	fflush(stdout);
	if (fPulseCount != fChangeCount)
		return;
	fPulseCount = 0;
	// The remainder is 0 to 6, so the wait is 1 to 7 pulses.
	fChangeCount = rand() % kLongestWait + 1;
	_SetMood(rand() % kMoodCount);
	Invalidate();
}

void
RuzuView::Visibility(bool on)
{
	// Turning off restores the constructor's flags as a whole.
	SetFlags(on ? Flags() | B_PULSE_NEEDED : B_WILL_DRAW);
	fVisible = on;
}
