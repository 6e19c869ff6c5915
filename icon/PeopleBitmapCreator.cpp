/*
 * Turns a picked colour, a stored icon or an archive into three colours, and those colours into an
 * icon bitmap. Derived shades are darkened by fixed amounts and snapped to the screen's palette,
 * while the SetColours overloads copy components untouched. CreateBitmap converts the colours to
 * palette indices and substitutes them for placeholder indices in a template. ReadColourDetails
 * goes the other way: it samples two pixels of the file's large icon and derives the second shade
 * again instead of reading it.
 */
#include "icon/PeopleBitmapCreator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <storage/File.h>

#include "icon/Colours.h"
#include "resources/ResourceLoaders.h"

namespace {

// Placeholder indices of the templates.
constexpr uint8 kSkinPlaceholder = 249;
constexpr uint8 kShadedPlaceholder = 125;
constexpr uint8 kLargeDBShadedPlaceholder = 197;
// The two templates mark the second shade with different indices, hence two constants for one
// colour.
constexpr uint8 kSmallDBShadedPlaceholder = 250;

// The large icon and the two of its pixels that tell the person's colours.
constexpr const char* kLargeIconAttribute = "BEOS:L:STD_ICON";
constexpr size_t kLargeIconBytes = size_t(32) * 32;
// With 32 bytes to a row, 426 is column 10 of row 13 and 528 is column 16 of row 16. Both pixels
// must lie in the matching body areas of the large template, or colours read back would differ
// from those rendered.
constexpr size_t kSkinPixel = 426;
constexpr size_t kShadedPixel = 528;

// Subtracts but stops at zero: 50 less 42 is 8, while 30 less 42 is 0 and does not wrap round to
// 244.
constexpr uint8
Less(uint8 component, uint8 amount)
{
	return component > amount ? uint8(component - amount) : 0;
}

uint8
Clamped(int32 value)
{
	return uint8(std::clamp<int32>(value, 0, 255));
}

void
CopyRGB(rgb_color& to, const rgb_color& from)
{
	to.red = from.red;
	to.green = from.green;
	to.blue = from.blue;
}

bool
SameRGB(const rgb_color& a, const rgb_color& b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Fills the large icon's bytes. False, with the reason printed, when there is
// no file, no icon, or an icon that is not exactly one 32 x 32 picture.
bool
ReadLargeIcon(BFile* file, std::array<uint8, kLargeIconBytes>& icon)
{
	attr_info info;
	if (file == nullptr || file->GetAttrInfo(kLargeIconAttribute, &info) != B_OK)
		return false;
	// The size is checked before reading, so a longer attribute is refused and not cut to its
	// first 1024 bytes.
	if (info.size != off_t(kLargeIconBytes)) {
		printf("ReadColourDetails(): the large icon has %lld bytes, not %zu\n",
		    (long long)info.size, kLargeIconBytes);
		return false;
	}
	ssize_t read = file->ReadAttr(kLargeIconAttribute, info.type, 0, icon.data(), icon.size());
	// A negative result is itself the error code; a short count carries none, so it is reported as
	// B_IO_ERROR.
	if (read != ssize_t(kLargeIconBytes)) {
		printf("ReadColourDetails(): the large icon could not be read: %s\n",
		    BStatusString(read < 0 ? status_t(read) : B_IO_ERROR));
		return false;
	}
	return true;
}

} // namespace

PeopleBitmapCreator::PeopleBitmapCreator() { UseDefaultColours(); }

PeopleBitmapCreator::PeopleBitmapCreator(BFile* file)
    : fFile(file)
{
	if (file != nullptr)
		ReadColourDetails();
	else
		UseDefaultColours();
}

PeopleBitmapCreator::PeopleBitmapCreator(const BMessage* archive)
{
	// Defaults go in first, so each component the archive lacks already has its value when the
	// loop skips it.
	UseDefaultColours();
	if (archive == nullptr)
		return;
	// The position in this array is the index of the value within "red", "green" and "blue": 0
	// skin, 1 shaded, 2 second shade. Archive uses the same order, and the two must stay in step.
	rgb_color* colours[3] = { &fSkinColour, &fShadedColour, &fDBShadedColour };
	for (int32 i = 0; i < 3; i++) {
		int32 value;
		if (archive->FindInt32("red", i, &value) == B_OK)
			colours[i]->red = Clamped(value);
		if (archive->FindInt32("green", i, &value) == B_OK)
			colours[i]->green = Clamped(value);
		if (archive->FindInt32("blue", i, &value) == B_OK)
			colours[i]->blue = Clamped(value);
	}
	bool haveIcon = false;
	fHaveIcon = archive->FindBool("have_icon", &haveIcon) == B_OK && haveIcon;
}

// Stops at the first failed add and returns its status; fields added before that stay in the
// message.
status_t
PeopleBitmapCreator::Archive(BMessage* into, bool) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	const rgb_color* colours[3] = { &fSkinColour, &fShadedColour, &fDBShadedColour };
	status_t status = into->AddString("class", "PeopleBitmapCreator");
	for (int32 i = 0; i < 3 && status == B_OK; i++)
		status = into->AddInt32("red", colours[i]->red);
	for (int32 i = 0; i < 3 && status == B_OK; i++)
		status = into->AddInt32("green", colours[i]->green);
	for (int32 i = 0; i < 3 && status == B_OK; i++)
		status = into->AddInt32("blue", colours[i]->blue);
	if (status == B_OK)
		status = into->AddBool("have_icon", fHaveIcon);
	return status;
}

void
PeopleBitmapCreator::UseDefaultColours()
{
	fSkinColour = kDefaultSkinColour;
	fShadedColour = kDefaultShadedColour;
	fDBShadedColour = kDefaultDBShadedColour;
	fHaveIcon = false;
}

void
PeopleBitmapCreator::GetColours(rgb_color* skin, rgb_color* shaded, rgb_color* dbShaded) const
{
	if (skin != nullptr)
		CopyRGB(*skin, fSkinColour);
	if (shaded != nullptr)
		CopyRGB(*shaded, fShadedColour);
	if (dbShaded != nullptr)
		CopyRGB(*dbShaded, fDBShadedColour);
}

void
PeopleBitmapCreator::SetColours(rgb_color skin, rgb_color shaded, rgb_color dbShaded)
{
	CopyRGB(fSkinColour, skin);
	CopyRGB(fShadedColour, shaded);
	CopyRGB(fDBShadedColour, dbShaded);
}

void
PeopleBitmapCreator::SetColours(const PeopleBitmapCreator* other)
{
	if (other == nullptr)
		return;
	SetColours(other->fSkinColour, other->fShadedColour, other->fDBShadedColour);
	fHaveIcon = other->fHaveIcon;
	// A ReadColourDetails call after this finds no file and falls back to the defaults, so it
	// cannot bring back colours of the former file.
	fFile = nullptr;
}

void
PeopleBitmapCreator::SetColour(rgb_color skin, rgb_color shaded)
{
	fSkinColour = skin;
	fShadedColour = shaded;
	_DeriveDBShade();
}

// For a skin of 255, 203, 0 the missing blue lowers green to 153, and taking 42 from each
// component gives 213, 111, 0 before snapping. The skin itself is stored as picked, unsnapped.
void
PeopleBitmapCreator::SetColour(rgb_color colour, bool isSkin)
{
	if (!isSkin) {
		fShadedColour = colour;
		_DeriveDBShade();
		return;
	}
	fSkinColour = colour;
	// A colour without green or blue would shade to nearly the same hue;
	// taking more from the other components makes the shade read as darker.
	uint8 red = colour.red;
	uint8 green = colour.green;
	if (colour.green == 0)
		red = Less(red, 100);
	if (colour.blue == 0)
		green = Less(green, 50);
	// This cut adds to the one for missing blue: 0, 200, 0 has its green go from 200 to 150 to 50,
	// and the shade ends as 0, 8, 0 before snapping.
	if (red == 0)
		green = Less(green, 100);
	rgb_color shade = { Less(red, 42), Less(green, 42), Less(colour.blue, 42), colour.alpha };
	fShadedColour = _Snapped(shade);
	_DeriveDBShade();
}

bool
PeopleBitmapCreator::equals(const PeopleBitmapCreator* other) const
{
	return other != nullptr && SameRGB(fSkinColour, other->fSkinColour)
	    && SameRGB(fShadedColour, other->fShadedColour)
	    && SameRGB(fDBShadedColour, other->fDBShadedColour);
}

// Goes to the closest palette index and back, so the result is a colour an 8-bit icon can hold.
rgb_color
PeopleBitmapCreator::_Snapped(rgb_color colour) const
{
	return fScreen.ColorForIndex(fScreen.IndexForColor(colour));
}

// Works from the shaded colour, so it must run after fShadedColour is set. A shaded colour of 255,
// 101, 0 gives 213, 59, 0 before snapping.
void
PeopleBitmapCreator::_DeriveDBShade()
{
	rgb_color shade = { Less(fShadedColour.red, 42), Less(fShadedColour.green, 42),
		Less(fShadedColour.blue, 42), fDBShadedColour.alpha };
	fDBShadedColour = _Snapped(shade);
}

BBitmap*
PeopleBitmapCreator::CreateBitmap(int size) const
{
	uint8 skin, shaded, dbShaded;
	if (size == kRandomLargeIcon) {
		// In this order, and never the transparent index.
		skin = uint8(rand() % 255);
		shaded = uint8(rand() % 255);
		dbShaded = uint8(rand() % 255);
	} else {
		// The stored colours need not be palette colours; the icon gets the nearest index for
		// each.
		skin = fScreen.IndexForColor(fSkinColour);
		shaded = fScreen.IndexForColor(fShadedColour);
		dbShaded = fScreen.IndexForColor(fDBShadedColour);
	}
	std::unique_ptr<BBitmap> bitmap(
	    LoadResourceBitmap(size == kSmallIcon ? "Person Small" : "Person Large"));
	// Bits are rewritten as palette indices below, so a template in another colour space is
	// refused and the caller gets null.
	if (!bitmap || bitmap->ColorSpace() != B_CMAP8)
		return nullptr;

	// One table and one pass, so a chosen index that is itself a
	// placeholder is never replaced a second time.
	std::array<uint8, 256> replacement;
	for (int32 i = 0; i < 256; i++)
		replacement[size_t(i)] = uint8(i);
	// If the skin's index is 125, pixels of 249 become 125 and stay so; replacing one placeholder
	// after another would turn them into the shaded colour as well.
	replacement[kSkinPlaceholder] = skin;
	replacement[kShadedPlaceholder] = shaded;
	// Both second-shade placeholders are replaced in either size, so neither template can use 197
	// or 250 for a fixed colour.
	replacement[kLargeDBShadedPlaceholder] = dbShaded;
	replacement[kSmallDBShadedPlaceholder] = dbShaded;
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 i = 0; i < bitmap->BitsLength(); i++)
		bits[i] = replacement[bits[i]];
	return bitmap.release();
}

void
PeopleBitmapCreator::ReadColourDetails()
{
	std::array<uint8, kLargeIconBytes> icon;
	if (!ReadLargeIcon(fFile, icon)) {
		UseDefaultColours();
		return;
	}
	// The two-argument SetColour keeps the sampled shade; the one taking a flag would work out a
	// new one from the skin.
	SetColour(fScreen.ColorForIndex(icon[kSkinPixel]), fScreen.ColorForIndex(icon[kShadedPixel]));
	fHaveIcon = true;
}
