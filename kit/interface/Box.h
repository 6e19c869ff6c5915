// A frame around a group of controls with an optional label in its top
// edge. It draws the frame and the label and nothing else.
#pragma once

#include <string>

#include <interface/View.h>

enum border_style {
	B_PLAIN_BORDER,
	B_FANCY_BORDER,
	B_NO_BORDER,
};

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS, border_style border = B_FANCY_BORDER);

	void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	void SetLabel(const char* label);
	const char* Label() const { return fLabel.empty() ? nullptr : fLabel.c_str(); }

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;

	// The frame line's rectangle: its top runs through the label's middle.
	BRect FrameRect() const;
	// Where the label's baseline starts.
	BPoint LabelOrigin() const;

private:
	std::string fLabel;
	border_style fBorder;
};
