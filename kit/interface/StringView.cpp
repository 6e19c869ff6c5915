/*
 * Keeps one line of text, redraws when it changes, and places its baseline from the font's height
 * and the view's bounds.
 */
#include <cmath>

#include <interface/InterfaceDefs.h>
#include <interface/StringView.h>
#include <interface/TextMetrics.h>

BStringView::BStringView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fText(text != nullptr ? text : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

void
BStringView::SetText(const char* text)
{
	// Null counts as empty text, and an equal text causes no redraw.
	std::string newText = text != nullptr ? text : "";
	if (newText == fText)
		return;
	fText = newText;
	Invalidate();
}

void
BStringView::AttachedToWindow()
{
	// The view colour can be changed after construction; the low colour is matched to it again
	// here.
	SetLowColor(ViewColor());
}

void
BStringView::Draw(BRect updateRect)
{
	font_height height;
	GetFontHeight(&height);
	BRect bounds = Bounds();
	DrawString(fText.c_str(), BPoint(bounds.left, CenteredBaseline(bounds, height)));
}

void
BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// Either pointer may be null when only the other size is wanted.
	if (width != nullptr)
		*width = std::ceil(StringWidth(fText.c_str()));
	if (height != nullptr)
		*height = LineHeight(fh);
}
