// Recolouring a person in the real program, with real X input: the colour
// button opens the colouring window, a drag across the palette (leaving
// the window and coming back) picks a colour, OK hands it to the person
// window, and saving stores it in the large icon. A second person window
// that was open all along shows the new set on its first previous-icon
// button, and that button gives its person the same colours.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include <interface/Bitmap.h>
#include <interface/Screen.h>

#include "EndToEndFixture.h"
#include "icon/PaletteView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemWindow.h"

namespace {

using namespace e2e;

// The pixels of the large icon that tell a person's colours.
constexpr size_t kSkinPixel = 426;
constexpr size_t kShadedPixel = 528;
constexpr int kLargeIconWidth = 32;

// The two indices the large icon of this model holds.
std::pair<int, int>
LargeIconIndices(const PeopleBitmapCreator& model)
{
	std::unique_ptr<BBitmap> icon(model.CreateBitmap(PeopleBitmapCreator::kLargeIcon));
	if (icon == nullptr)
		return { -1, -1 };
	const uint8* bits = static_cast<const uint8*>(icon->Bits());
	auto at = [&](size_t pixel) {
		return int(
		    bits[pixel / kLargeIconWidth * size_t(icon->BytesPerRow()) + pixel % kLargeIconWidth]);
	};
	return { at(kSkinPixel), at(kShadedPixel) };
}

std::pair<int, int>
StoredIndices(const std::string& path)
{
	std::string icon = ReadXattr(path, "BEOS:L:STD_ICON");
	if (icon.size() != size_t(kLargeIconWidth) * size_t(kLargeIconWidth))
		return { -1, -1 };
	return { int(uint8(icon[kSkinPixel])), int(uint8(icon[kShadedPixel])) };
}

// A person whose skin colour was picked from the palette at this index.
PeopleBitmapCreator
PickedModel(int32 index)
{
	PeopleBitmapCreator model;
	model.SetColour(BScreen(B_MAIN_SCREEN_ID).ColorMap()->color_list[index], true);
	return model;
}

uint32
Opaque(rgb_color colour)
{
	return 0xff000000u | uint32(colour.red) << 16 | uint32(colour.green) << 8 | colour.blue;
}

BPoint
PaletteCell(const ColouringWindowLayout& layout, int32 index)
{
	BRect cell = PaletteView::CellRect(index);
	return BPoint(layout.palette.left + cell.left + 2, layout.palette.top + cell.top + 2);
}

class ColouringEndToEnd : public EndToEndFixture {
protected:
	// Whether the previous button shows the small icon of the model: every
	// opaque pixel of the icon, drawn one pixel inside the button.
	bool ShowsIcon(const XWindowImage& image, BRect button, const PeopleBitmapCreator& model)
	{
		std::unique_ptr<BBitmap> icon(model.CreateBitmap(PeopleBitmapCreator::kSmallIcon));
		const color_map* colours = BScreen(B_MAIN_SCREEN_ID).ColorMap();
		const uint8* bits = static_cast<const uint8*>(icon->Bits());
		const int32 size = icon->Bounds().IntegerWidth() + 1;
		for (int32 y = 0; y < size; y++) {
			for (int32 x = 0; x < size; x++) {
				uint8 index = bits[size_t(y) * size_t(icon->BytesPerRow()) + size_t(x)];
				if (index == B_TRANSPARENT_MAGIC_CMAP8)
					continue;
				uint32 shown = image.Pixel(int32(button.left) + 1 + x, int32(button.top) + 1 + y);
				if (shown != Opaque(colours->color_list[index]))
					return false;
			}
		}
		return true;
	}

	std::string OtherWindow(const std::string& title, const std::string& known)
	{
		std::string other;
		WaitUntil([&] {
			for (const std::string& window : FindWindows(title)) {
				if (window != known)
					other = window;
			}
			return !other.empty();
		});
		return other;
	}
};

TEST_F(ColouringEndToEnd, PickedColoursAreSavedAndReachTheOtherWindow)
{
	// The drag ends at kPicked after leaving the window from kLastBeforeLeaving.
	constexpr int32 kLastBeforeLeaving = 68;
	constexpr int32 kPicked = 90;
	const PeopleBitmapCreator picked = PickedModel(kPicked);
	const std::pair<int, int> expected = LargeIconIndices(picked);
	ASSERT_NE(expected, LargeIconIndices(PeopleBitmapCreator()))
	    << "pick a colour unlike the default";
	ASSERT_NE(expected.first, LargeIconIndices(PickedModel(kLastBeforeLeaving)).first);

	Start({ "META:name Jane" });
	std::string first = FindWindow("New Person");
	ASSERT_FALSE(first.empty()) << "no person window on " << fXvfb.Display() << "\n" << Describe();
	ChooseMenuItem(first, 0, "New Person");
	std::string second = OtherWindow("New Person", first);
	ASSERT_FALSE(second.empty()) << "File > New Person opened no window\n" << Describe();
	// Without a window manager the new window covers the first one.
	Xdo("windowmove --sync " + second + " 700 60");
	ASSERT_TRUE(WaitUntil([&] { return Geometry(second).x == 700; }));
	WaitForIdle();
	const PersonWindowLayout person = PersonLayout(second);
	const BRect button = person.previous[0];
	XWindowImage before = Capture(second);
	ASSERT_FALSE(ShowsIcon(before, button, picked));

	Click(first, Centre(person.colourButton));
	std::string colouring = FindWindow(std::string("(")
	    + PeopleZemWindow::TitleText(PeopleZemWindow::TitleScript::kLatin) + "|"
	    + PeopleZemWindow::TitleText(PeopleZemWindow::TitleScript::kKanji) + ")");
	ASSERT_FALSE(colouring.empty()) << "the colour button opened no colouring window\n"
	                                << Describe();
	const ColouringWindowLayout layout = LayOutColouringWindow();
	Drag(colouring,
	    { PaletteCell(layout, 0), PaletteCell(layout, 17), PaletteCell(layout, 34),
	        PaletteCell(layout, 51), PaletteCell(layout, kLastBeforeLeaving), BPoint(200, 150),
	        BPoint(60, 260), PaletteCell(layout, 85), PaletteCell(layout, kPicked) });
	Click(colouring, Centre(layout.ok));
	ASSERT_TRUE(WaitForTitle(first, "*New Person"))
	    << "the picked colours did not reach the person\n"
	    << Describe();

	SaveNewPerson(first);
	std::string path = Home() + "/people/Jane";
	ASSERT_TRUE(WaitForTitle(first, "Jane")) << Describe();
	// The title shows the file's name as soon as the file exists, a moment
	// before the save into it has finished.
	EXPECT_TRUE(WaitUntil([&] { return StoredIndices(path) == expected; }));
	EXPECT_EQ(StoredIndices(path), expected);

	// The save put the set at the front of the previous list.
	XWindowImage after;
	EXPECT_TRUE(WaitUntil([&] {
		return after.Capture(second) == B_OK && ShowsIcon(after, button, picked);
	})) << "the second window's first previous button does not show the new set";
	after.SaveScreenshot("e2e-second-window-previous-icons");

	Click(second, Centre(button));
	ASSERT_TRUE(WaitForTitle(second, "*New Person")) << "the previous button gave no colours\n"
	                                                 << Describe();
	TypeIntoRow(second, 0, "Bob");
	SaveNewPerson(second);
	ASSERT_TRUE(WaitForTitle(second, "Bob")) << Describe();
	EXPECT_TRUE(WaitUntil([&] { return StoredIndices(Home() + "/people/Bob") == expected; }));
	EXPECT_EQ(StoredIndices(Home() + "/people/Bob"), expected);
}

} // namespace
