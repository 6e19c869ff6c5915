// A frame around a target view with scroll bars along its right and/or
// bottom edge. It takes the target's place: its frame is the target's grown
// by the border and the bars, and the target moves inside. The wheel over
// the target scrolls it through the vertical bar.
#pragma once

#include <interface/Box.h>
#include <interface/ScrollBar.h>
#include <interface/View.h>

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = 0, bool horizontal = false, bool vertical = false,
	    border_style border = B_FANCY_BORDER);

	BScrollBar* ScrollBar(orientation direction) const;
	// Scrolls, through the bars so they follow, as little as it takes to
	// bring the rectangle (target coordinates) into sight.
	void ScrollToShow(BRect rect);
	BView* Target() const { return fTarget; }
	border_style Border() const { return fBorder; }

	void Draw(BRect updateRect) override;
	void MessageReceived(BMessage* message) override;

private:
	static float BorderSize(border_style border);
	static BRect FrameFor(BView* target, bool horizontal, bool vertical, border_style border);

	BView* fTarget;
	BScrollBar* fHorizontal = nullptr;
	BScrollBar* fVertical = nullptr;
	border_style fBorder;
};
