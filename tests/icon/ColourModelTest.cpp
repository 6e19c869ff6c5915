/*
 * Checks the three colours and the icon flag that a PeopleBitmapCreator holds: how they are set,
 * derived, compared and archived. The helpers at the top work out expected shades independently,
 * by subtracting 42 from each component and going through the screen's palette. Picked colours are
 * stored as given, while derived shades are snapped to the palette, and the tests keep these two
 * apart. Most comparisons leave alpha out, since the model hands out only red, green and blue. The
 * archive tests go from the exact field layout through a round trip to damaged input.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <app/Message.h>
#include <interface/Screen.h>

#include "icon/Colours.h"
#include "icon/PeopleBitmapCreator.h"

namespace {

// Goes from the colour to its palette index and back, which gives the palette entry chosen for it.
// A palette colour comes back unchanged.
rgb_color
Snapped(rgb_color c)
{
	BScreen screen;
	return screen.ColorForIndex(screen.IndexForColor(c));
}

// Stops at zero instead of wrapping round: 43 gives 1, while 42 and 10 both give 0.
uint8
Less42(uint8 c)
{
	return c > 42 ? uint8(c - 42) : 0;
}

// Expects the first shade in its final form, after snapping. For 30,90,201 the subtraction gives
// 0,48,159, which is then snapped.
rgb_color
SecondShadeOf(rgb_color shaded)
{
	return Snapped(make_color(Less42(shaded.red), Less42(shaded.green), Less42(shaded.blue)));
}

struct Colours {
	rgb_color skin, shaded, dbShaded;
};

Colours
ColoursOf(const PeopleBitmapCreator& model)
{
	Colours c;
	model.GetColours(&c.skin, &c.shaded, &c.dbShaded);
	return c;
}

std::string
Text(rgb_color c)
{
	return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Alpha is left out because GetColours does not write it, so it says nothing about the model.
bool
SameRGB(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

TEST(ColourModelTest, StartsWithTheDefaults)
{
	PeopleBitmapCreator model;
	Colours c = ColoursOf(model);
	EXPECT_EQ(c.skin, kDefaultSkinColour);
	EXPECT_EQ(c.shaded, kDefaultShadedColour);
	EXPECT_EQ(c.dbShaded, kDefaultDBShadedColour);
	EXPECT_FALSE(model.HaveIcon());
	EXPECT_EQ(model.File(), nullptr);

	// The cast chooses between the constructors for a file and for an archive; a bare nullptr
	// would fit both.
	PeopleBitmapCreator withoutFile(static_cast<BFile*>(nullptr));
	EXPECT_TRUE(withoutFile.equals(&model));
	EXPECT_FALSE(withoutFile.HaveIcon());
}

// Colours and flag are checked separately, because equals() does not look at the flag.
TEST(ColourModelTest, UseDefaultColoursClearsTheIcon)
{
	PeopleBitmapCreator model;
	model.SetColours(kBlack, kWhite, kNiceBlue);
	model.SetHaveIcon(true);
	model.UseDefaultColours();
	const PeopleBitmapCreator defaults;
	EXPECT_TRUE(model.equals(&defaults));
	EXPECT_FALSE(model.HaveIcon());
}

// A default icon saved and read back must still equal the defaults, or the
// previous list would see a changed colour set.
TEST(ColourModelTest, DefaultColoursArePaletteColours)
{
	for (rgb_color c : { kDefaultSkinColour, kDefaultShadedColour, kDefaultDBShadedColour })
		EXPECT_EQ(Snapped(c), c) << Text(c);
}

// The shade is listed before snapping, so the numbers can be worked out by hand; the test snaps
// them itself.
struct ShadeCase {
	rgb_color picked;
	rgb_color shadeBeforeSnapping;
};

// Each component loses 42, and where a component is 0 another one loses more beforehand. For
// 255,203,0 blue is 0, so green goes 203 - 50 - 42 = 111 and red 255 - 42 = 213. The order matters
// for 99,10,0: green drops to 0 only after red was dealt with, so red loses just 42 and ends at
// 57.
TEST(ColourModelTest, ShadeDerivedFromTheSkin)
{
	const ShadeCase cases[] = {
		{ { 255, 203, 0, 255 }, { 213, 111, 0, 255 } },
		// No green: red loses 100 first.
		{ { 255, 0, 0, 255 }, { 113, 0, 0, 255 } },
		{ { 0, 0, 0, 255 }, { 0, 0, 0, 255 } },
		// Blue and red both 0: green loses 150 before the 42.
		{ { 0, 200, 0, 255 }, { 0, 8, 0, 255 } },
		{ { 0, 255, 0, 255 }, { 0, 63, 0, 255 } },
		// Red 0 only: green loses 100.
		{ { 0, 200, 100, 255 }, { 0, 58, 58, 255 } },
		// Blue 0 only: green loses 50.
		{ { 100, 200, 0, 255 }, { 58, 108, 0, 255 } },
		// Red below 100 without green becomes 0, and then green is tested.
		{ { 50, 0, 100, 255 }, { 0, 0, 58, 255 } },
		{ { 120, 0, 200, 255 }, { 0, 0, 158, 255 } },
		{ { 99, 10, 0, 255 }, { 57, 0, 0, 255 } },
		{ { 255, 255, 255, 255 }, { 213, 213, 213, 255 } },
		{ { 42, 42, 42, 255 }, { 0, 0, 0, 255 } },
		{ { 43, 43, 43, 255 }, { 1, 1, 1, 255 } },
		{ { 10, 200, 30, 255 }, { 0, 158, 0, 255 } },
	};
	for (const ShadeCase& c : cases) {
		PeopleBitmapCreator model;
		rgb_color picked = c.picked;
		// An alpha other than 255 must not change the derived shades.
		picked.alpha = 200;
		model.SetColour(picked, true);
		Colours got = ColoursOf(model);
		rgb_color expectedShade = Snapped(c.shadeBeforeSnapping);
		EXPECT_TRUE(SameRGB(got.skin, c.picked)) << Text(c.picked);
		EXPECT_TRUE(SameRGB(got.shaded, expectedShade))
		    << Text(c.picked) << " gave " << Text(got.shaded) << ", not " << Text(expectedShade);
		// The second shade is computed from the snapped first shade; starting from the unsnapped
		// numbers could end on another palette entry.
		EXPECT_TRUE(SameRGB(got.dbShaded, SecondShadeOf(expectedShade))) << Text(c.picked);
	}
}

// With false the picked colour is the shade. It is kept unsnapped, and only the second shade is
// derived from it: 100,150,200 less 42 is 58,108,158.
TEST(ColourModelTest, PickedShadeLeavesTheSkin)
{
	PeopleBitmapCreator model;
	model.SetColours(make_color(1, 2, 3), make_color(4, 5, 6), make_color(7, 8, 9));
	const rgb_color picked = make_color(100, 150, 200);
	model.SetColour(picked, false);
	Colours got = ColoursOf(model);
	EXPECT_TRUE(SameRGB(got.skin, make_color(1, 2, 3)));
	EXPECT_TRUE(SameRGB(got.shaded, picked));
	EXPECT_TRUE(SameRGB(got.dbShaded, Snapped(make_color(58, 108, 158))));
}

// Both given colours are kept as they are. Red 30 is below 42 and ends at 0 in the second shade,
// green goes from 90 to 48 and blue from 201 to 159.
TEST(ColourModelTest, TwoColoursDeriveOnlyTheSecondShade)
{
	PeopleBitmapCreator model;
	const rgb_color skin = make_color(17, 33, 250);
	const rgb_color shaded = make_color(30, 90, 201);
	model.SetColour(skin, shaded);
	Colours got = ColoursOf(model);
	EXPECT_TRUE(SameRGB(got.skin, skin));
	EXPECT_TRUE(SameRGB(got.shaded, shaded));
	EXPECT_TRUE(SameRGB(got.dbShaded, Snapped(make_color(0, 48, 159))));
}

TEST(ColourModelTest, SetColoursStoresUnsnapped)
{
	PeopleBitmapCreator model;
	model.SetHaveIcon(true);
	const rgb_color skin = make_color(1, 2, 3), shaded = make_color(201, 202, 203),
	                dbShaded = make_color(77, 78, 79);
	// Guards the test itself: if this were a palette colour, a model that snapped it would pass
	// unnoticed.
	ASSERT_NE(Snapped(skin), skin);
	model.SetColours(skin, shaded, dbShaded);
	Colours got = ColoursOf(model);
	EXPECT_TRUE(SameRGB(got.skin, skin));
	EXPECT_TRUE(SameRGB(got.shaded, shaded));
	EXPECT_TRUE(SameRGB(got.dbShaded, dbShaded));
	// Setting three colours leaves the icon flag as it was.
	EXPECT_TRUE(model.HaveIcon());
}

// Copying from a model takes the icon flag along in both directions, from false to true and back.
TEST(ColourModelTest, SetColoursFromAnotherModel)
{
	PeopleBitmapCreator from;
	from.SetColours(make_color(1, 2, 3), make_color(4, 5, 6), make_color(7, 8, 9));
	from.SetHaveIcon(true);
	PeopleBitmapCreator to;
	to.SetColours(&from);
	EXPECT_TRUE(to.equals(&from));
	EXPECT_TRUE(to.HaveIcon());
	from.SetHaveIcon(false);
	to.SetColours(&from);
	EXPECT_FALSE(to.HaveIcon());
	EXPECT_EQ(to.File(), nullptr);
}

// The alphas 7, 9 and 11 are markers. They must survive, as only red, green and blue are written,
// and a null pointer means that colour is not wanted.
TEST(ColourModelTest, GetColoursFillsOnlyWhatIsAsked)
{
	PeopleBitmapCreator model;
	model.SetColours(make_color(1, 2, 3), make_color(4, 5, 6), make_color(7, 8, 9));
	rgb_color shaded = make_color(0, 0, 0, 7);
	model.GetColours(nullptr, &shaded, nullptr);
	EXPECT_EQ(shaded, make_color(4, 5, 6, 7));
	rgb_color skin = make_color(0, 0, 0, 9), dbShaded = make_color(0, 0, 0, 11);
	model.GetColours(&skin, nullptr, &dbShaded);
	EXPECT_EQ(skin, make_color(1, 2, 3, 9));
	EXPECT_EQ(dbShaded, make_color(7, 8, 9, 11));
}

// Raises one component at a time, so a comparison that forgot any of the nine would call two
// different models equal. Both directions are tried.
TEST(ColourModelTest, EqualsComparesTheNineComponents)
{
	PeopleBitmapCreator base;
	base.SetColours(make_color(1, 2, 3), make_color(4, 5, 6), make_color(7, 8, 9));
	for (int32 component = 0; component < 9; component++) {
		uint8 values[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
		values[component]++;
		PeopleBitmapCreator other;
		other.SetColours(make_color(values[0], values[1], values[2]),
		    make_color(values[3], values[4], values[5]),
		    make_color(values[6], values[7], values[8]));
		EXPECT_FALSE(base.equals(&other)) << "component " << component;
		EXPECT_FALSE(other.equals(&base)) << "component " << component;
	}
	PeopleBitmapCreator same;
	same.SetColour(make_color(1, 2, 3, 0), make_color(4, 5, 6, 1));
	// Sets the same nine components as in base, with alphas 0, 1 and 2. These and the icon flag
	// set next must not count as a difference.
	same.SetColours(make_color(1, 2, 3, 0), make_color(4, 5, 6, 1), make_color(7, 8, 9, 2));
	same.SetHaveIcon(true);
	EXPECT_TRUE(base.equals(&same));
	EXPECT_TRUE(same.equals(&base));
	EXPECT_FALSE(base.equals(nullptr));
}

TEST(ColourModelTest, ArchiveFieldsInOrder)
{
	PeopleBitmapCreator model;
	// 255 and 0 are the ends of a component's range and have to arrive unchanged in the int32
	// fields.
	model.SetColours(make_color(1, 2, 3), make_color(4, 5, 6), make_color(255, 0, 9));
	model.SetHaveIcon(true);
	BMessage archive;
	ASSERT_EQ(model.Archive(&archive), B_OK);

	struct Field {
		const char* name;
		type_code type;
		int32 count;
	} expected[] = {
		{ "class", B_STRING_TYPE, 1 },
		{ "red", B_INT32_TYPE, 3 },
		{ "green", B_INT32_TYPE, 3 },
		{ "blue", B_INT32_TYPE, 3 },
		{ "have_icon", B_BOOL_TYPE, 1 },
	};
	EXPECT_EQ(archive.CountNames(B_ANY_TYPE), 5);
	// Walks the fields by index, so the order is checked as well as names, types and counts.
	for (int32 i = 0; i < 5; i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK) << i;
		EXPECT_STREQ(name, expected[i].name) << i;
		EXPECT_EQ(type, expected[i].type) << name;
		EXPECT_EQ(count, expected[i].count) << name;
	}
	EXPECT_STREQ(archive.GetString("class"), "PeopleBitmapCreator");
	// One row per component, with skin, shade and second shade as its items: the reds of 1,2,3 and
	// 4,5,6 and 255,0,9 are 1, 4, 255.
	const int32 values[3][3] = { { 1, 4, 255 }, { 2, 5, 0 }, { 3, 6, 9 } };
	const char* names[3] = { "red", "green", "blue" };
	for (int32 field = 0; field < 3; field++) {
		for (int32 item = 0; item < 3; item++) {
			// A component cannot be -1, so a value that was not filled in shows up in the
			// comparison.
			int32 value = -1;
			EXPECT_EQ(archive.FindInt32(names[field], item, &value), B_OK);
			EXPECT_EQ(value, values[field][item]) << names[field] << " " << item;
		}
	}
	EXPECT_TRUE(archive.GetBool("have_icon"));
	EXPECT_EQ(model.Archive(nullptr), B_BAD_VALUE);
}

TEST(ColourModelTest, ArchiveRoundTrip)
{
	for (bool haveIcon : { false, true }) {
		PeopleBitmapCreator model;
		model.SetColours(make_color(0, 128, 255), make_color(12, 34, 56), make_color(200, 100, 50));
		model.SetHaveIcon(haveIcon);
		BMessage archive;
		ASSERT_EQ(model.Archive(&archive, false), B_OK);
		// Through the bytes too, as the settings file stores it.
		std::string flat;
		ASSERT_EQ(archive.Flatten(&flat), B_OK);
		BMessage restored;
		ASSERT_EQ(restored.Unflatten(flat), B_OK);
		PeopleBitmapCreator back(&restored);
		EXPECT_TRUE(back.equals(&model));
		EXPECT_EQ(back.HaveIcon(), haveIcon);
		EXPECT_EQ(back.File(), nullptr);
	}
}

// A damaged archive still has to give a usable model: numbers are clamped, and what is absent or
// of another type falls back to the default.
TEST(ColourModelTest, DamagedArchives)
{
	BMessage outOfRange;
	// Every pass adds one item to each field, so the first value belongs to the skin, the second
	// to the shade, the third to the second shade. -5 becomes 0, 300 becomes 255 and 128 stays.
	for (int32 v : { -5, 300, 128 }) {
		outOfRange.AddInt32("red", v);
		outOfRange.AddInt32("green", v);
		outOfRange.AddInt32("blue", v);
	}
	PeopleBitmapCreator clamped(&outOfRange);
	Colours c = ColoursOf(clamped);
	EXPECT_TRUE(SameRGB(c.skin, make_color(0, 0, 0)));
	EXPECT_TRUE(SameRGB(c.shaded, make_color(255, 255, 255)));
	EXPECT_TRUE(SameRGB(c.dbShaded, make_color(128, 128, 128)));
	EXPECT_FALSE(clamped.HaveIcon());

	// Missing items keep the defaults.
	BMessage partial;
	// Only the skin's red is there. Defaults fill in component by component, so its green and blue
	// stay at theirs.
	partial.AddInt32("red", 9);
	partial.AddBool("have_icon", true);
	PeopleBitmapCreator kept(&partial);
	c = ColoursOf(kept);
	EXPECT_TRUE(SameRGB(c.skin, make_color(9, kDefaultSkinColour.green, kDefaultSkinColour.blue)));
	EXPECT_TRUE(SameRGB(c.shaded, kDefaultShadedColour));
	EXPECT_TRUE(SameRGB(c.dbShaded, kDefaultDBShadedColour));
	EXPECT_TRUE(kept.HaveIcon());

	// Values are not converted: the text "12" is no number, and the int32 1 does not count as
	// true.
	BMessage wrongTypes;
	wrongTypes.AddString("red", "12");
	wrongTypes.AddInt32("have_icon", 1);
	PeopleBitmapCreator typed(&wrongTypes);
	const PeopleBitmapCreator defaults;
	EXPECT_TRUE(typed.equals(&defaults));
	EXPECT_FALSE(typed.HaveIcon());

	PeopleBitmapCreator none(static_cast<const BMessage*>(nullptr));
	EXPECT_TRUE(none.equals(&defaults));
}
