// The colours of one person icon (a skin colour, a shaded colour and a
// second shade), how the shades follow from a picked colour, their archive,
// and the person template rendered in them. Colours are read back from a
// Person file's large icon. It draws nothing on screen and knows no windows.
#pragma once

#include <interface/Screen.h>
#include <support/Archivable.h>
#include <support/GraphicsDefs.h>

class BBitmap;
class BFile;
class BMessage;

class PeopleBitmapCreator : public BArchivable {
public:
	// Sizes of CreateBitmap.
	enum { kSmallIcon = 0, kLargeIcon = 1, kRandomLargeIcon = 2 };

	// The default colours, no icon.
	PeopleBitmapCreator();
	// Reads the colours from the file's large icon; with no file, or a file
	// without a usable icon, the defaults. The file is not owned.
	explicit PeopleBitmapCreator(BFile* file);
	// From an archive written by Archive. Components outside 0-255 are
	// clamped; a missing one keeps its default, a missing flag is false.
	explicit PeopleBitmapCreator(const BMessage* archive);
	~PeopleBitmapCreator() override = default;

	// Adds "class", three "red", three "green", three "blue" and "have_icon",
	// in that order. Alpha and the file are not archived.
	status_t Archive(BMessage* into, bool deep = true) const override;

	void UseDefaultColours();
	// Fills red, green and blue of each colour that is asked for; alpha is
	// left alone.
	void GetColours(rgb_color* skin, rgb_color* shaded, rgb_color* dbShaded) const;
	// Red, green and blue exactly as given: no snapping, no derivation.
	void SetColours(rgb_color skin, rgb_color shaded, rgb_color dbShaded);
	// Red, green, blue and the icon flag of the other; the file becomes none.
	void SetColours(const PeopleBitmapCreator* other);
	// Both as given; the second shade follows from the shaded colour.
	void SetColour(rgb_color skin, rgb_color shaded);
	// A picked colour as the skin (the shade follows) or as the shaded
	// colour (the skin stays); the second shade follows either way.
	void SetColour(rgb_color colour, bool isSkin);
	// The nine red, green and blue components agree; alpha and the icon flag
	// do not count.
	bool equals(const PeopleBitmapCreator* other) const;

	// A new bitmap owned by the caller: kSmallIcon 16 x 16, kLargeIcon
	// 32 x 32, kRandomLargeIcon 32 x 32 in three random palette colours.
	// None only if the built-in template cannot be decoded.
	BBitmap* CreateBitmap(int size) const;
	// Takes skin and shaded colour from the file's large icon. A missing,
	// short, wrongly sized or unreadable icon gives the defaults instead.
	void ReadColourDetails();

	bool HaveIcon() const { return fHaveIcon; }
	void SetHaveIcon(bool haveIcon) { fHaveIcon = haveIcon; }
	BFile* File() const { return fFile; }

private:
	rgb_color _Snapped(rgb_color colour) const;
	void _DeriveDBShade();

	rgb_color fSkinColour;
	rgb_color fShadedColour;
	rgb_color fDBShadedColour;
	BFile* fFile = nullptr;
	BScreen fScreen { B_MAIN_SCREEN_ID };
	bool fHaveIcon = false;
};
