// A line of text drawn in the view's font on the view colour, left-aligned
// with its baseline from the font's height. It neither wraps nor edits.
#pragma once

#include <string>

#include <interface/View.h>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);

	void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	// The text's width and the font's height, rounded up.
	void GetPreferredSize(float* width, float* height) override;

private:
	std::string fText;
};
