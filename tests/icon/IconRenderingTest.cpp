/*
 * Checks both directions between colours and icon: bitmaps rendered from a template, and colours
 * read back from the icon attribute of a file. Rendering is compared pixel by pixel with the
 * template, in which a few palette indices stand for skin, shade and second shade. Reading takes
 * skin and shade from two fixed pixels of a 32 by 32 icon and derives the second shade. The second
 * half works on a scratch file through a fixture, and the model reads the icon as soon as it is
 * constructed with that file.
 */
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>

#include "common/ScratchFolder.h"
#include "icon/Colours.h"
#include "icon/PeopleBitmapCreator.h"
#include "resources/ResourceLoaders.h"

namespace {

// Copies the whole buffer, one palette index per byte, so the result outlives the bitmap.
std::vector<uint8>
Pixels(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	return std::vector<uint8>(bits, bits + bitmap.BitsLength());
}

// Size 0 is the small template and everything else the large one. An empty vector means the
// resource did not load.
std::vector<uint8>
Template(int size)
{
	std::unique_ptr<BBitmap> bitmap(
	    LoadResourceBitmap(size == 0 ? "Person Small" : "Person Large"));
	return bitmap ? Pixels(*bitmap) : std::vector<uint8>();
}

// The caller owns the bitmap that CreateBitmap returns, so it is deleted here once its pixels are
// copied. A null bitmap gives an empty vector.
std::vector<uint8>
Render(const PeopleBitmapCreator& model, int size)
{
	std::unique_ptr<BBitmap> bitmap(model.CreateBitmap(size));
	return bitmap ? Pixels(*bitmap) : std::vector<uint8>();
}

// What every pixel must become: the placeholders their colour's index, every
// other index itself.
void
ExpectRendered(const std::vector<uint8>& rendered, const std::vector<uint8>& pattern, uint8 skin,
    uint8 shaded, uint8 dbShaded, const char* what)
{
	// Must hold before the loop, which uses one index for both vectors.
	ASSERT_EQ(rendered.size(), pattern.size()) << what;
	for (size_t i = 0; i < pattern.size(); i++) {
		uint8 expected = pattern[i];
		// The choice looks at the template's index alone and is made once per pixel. With a skin
		// on index 125 a 249 becomes 125 and stays so, instead of turning into the shade in a
		// second step.
		if (expected == 249)
			expected = skin;
		else if (expected == 125)
			expected = shaded;
		else if (expected == 197 || expected == 250)
			expected = dbShaded;
		// Stops at the first wrong pixel, since one mistake would otherwise be reported for up to
		// 1024 of them.
		ASSERT_EQ(rendered[i], expected) << what << ", pixel " << i;
	}
}

struct RenderCase {
	const char* what;
	rgb_color skin, shaded, dbShaded;
};

} // namespace

TEST(IconRenderingTest, ReplacesThePlaceholders)
{
	BScreen screen;
	const RenderCase cases[] = {
		{ "defaults", kDefaultSkinColour, kDefaultShadedColour, kDefaultDBShadedColour },
		{ "blues", make_color(0, 0, 255), make_color(0, 0, 153), make_color(0, 0, 102) },
		// A skin whose index is a placeholder itself is not replaced again.
		{ "skin on 125", screen.ColorForIndex(125), make_color(0, 255, 0), kBlack },
		{ "shade on 249", kWhite, screen.ColorForIndex(249), screen.ColorForIndex(197) },
		{ "second shade on 250", kBlack, kWhite, screen.ColorForIndex(250) },
		// Skin and shade on one index paint the body in one colour.
		{ "one colour", make_color(200, 0, 0), make_color(201, 1, 1), make_color(202, 2, 2) },
	};
	for (const RenderCase& c : cases) {
		PeopleBitmapCreator model;
		model.SetColours(c.skin, c.shaded, c.dbShaded);
		// The bitmap can only hold indices, so each expected colour goes through the same palette
		// lookup, also where it is no palette colour.
		uint8 skin = screen.IndexForColor(c.skin);
		uint8 shaded = screen.IndexForColor(c.shaded);
		uint8 dbShaded = screen.IndexForColor(c.dbShaded);
		for (int size : { 0, 1 }) {
			std::string what = std::string(c.what) + (size == 0 ? ", small" : ", large");
			ExpectRendered(
			    Render(model, size), Template(size), skin, shaded, dbShaded, what.c_str());
		}
	}
}

// Size 2 has the large geometry. Bounds include their last pixel, so 16 pixels end at 15, and rows
// without padding are what lets pixel (column, row) sit at row * side + column.
TEST(IconRenderingTest, SizesAndGeometry)
{
	PeopleBitmapCreator model;
	struct {
		int size;
		int32 side;
	} cases[] = { { 0, 16 }, { 1, 32 }, { 2, 32 } };
	for (auto c : cases) {
		std::unique_ptr<BBitmap> bitmap(model.CreateBitmap(c.size));
		ASSERT_NE(bitmap, nullptr) << c.size;
		EXPECT_EQ(bitmap->ColorSpace(), B_CMAP8) << c.size;
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, c.side - 1, c.side - 1)) << c.size;
		EXPECT_EQ(bitmap->BytesPerRow(), c.side) << c.size;
	}
}

// The first rendering must not paint into the pattern that the second one starts from.
TEST(IconRenderingTest, RepeatsExactlyAndLeavesTheTemplate)
{
	PeopleBitmapCreator model;
	model.SetColour(make_color(10, 200, 30), true);
	for (int size : { 0, 1 }) {
		std::vector<uint8> first = Render(model, size);
		EXPECT_EQ(Render(model, size), first) << size;
		EXPECT_NE(first, Template(size)) << size;
	}
	// If rendering had changed the template itself, its placeholders would be used up and fewer
	// than 102 skin pixels would be left.
	std::vector<uint8> pattern = Template(1);
	EXPECT_EQ(std::count(pattern.begin(), pattern.end(), 249), 102);
}

TEST(IconRenderingTest, RandomColoursInOrderAndNeverTransparent)
{
	std::vector<uint8> pattern = Template(1);
	std::set<std::vector<uint8>> seen;
	PeopleBitmapCreator model;
	for (unsigned seed = 1; seed <= 40; seed++) {
		// The three indices come from the C generator: skin, shade, second shade.
		srand(seed);
		// The remainder by 255 gives 0 to 254, so index 255, the transparent one, cannot be drawn.
		// Each number has a statement of its own because the order of the calls decides which
		// colour gets it.
		uint8 skin = uint8(rand() % 255);
		uint8 shaded = uint8(rand() % 255);
		uint8 dbShaded = uint8(rand() % 255);
		// Starts the same sequence again for the renderer. Any other rand() call before its three
		// would shift the colours against the expected ones.
		srand(seed);
		std::vector<uint8> rendered = Render(model, 2);
		ExpectRendered(rendered, pattern, skin, shaded, dbShaded, "random");
		for (size_t i = 0; i < pattern.size(); i++) {
			// Pixels that are transparent in the template stay so; only the painted ones are
			// tested.
			if (pattern[i] != 255) {
				ASSERT_NE(rendered[i], 255) << "seed " << seed << ", pixel " << i;
			}
		}
		seen.insert(rendered);
	}
	// Shows that the colours do change with the seed, with room for a few seeds that give the same
	// picture.
	EXPECT_GT(seen.size(), 30u);
}

namespace {

// Gives each test an open, empty file in a folder of its own. The folder is declared before the
// file, so it is made first and destroyed last.
class PersonFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.Path().empty());
		fPath = fFolder / "Person";
		fFile = std::make_unique<BFile>(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(fFile->InitCheck(), B_OK);
	}
	// Closes the file while the folder object still exists.
	void TearDown() override { fFile.reset(); }

	// Writes the attribute directly, which allows sizes and types that a proper icon would not
	// have.
	void WriteIcon(const std::vector<uint8>& bytes, type_code type = B_LARGE_ICON_TYPE)
	{
		ASSERT_EQ(fFile->WriteAttr("BEOS:L:STD_ICON", type, 0, bytes.data(), bytes.size()),
		    ssize_t(bytes.size()));
	}

	// A new model reads the file's icon and finds these two colours.
	void ExpectReadBack(rgb_color skin, rgb_color shaded, const char* what)
	{
		PeopleBitmapCreator read(fFile.get());
		rgb_color gotSkin, gotShaded;
		read.GetColours(&gotSkin, &gotShaded, nullptr);
		EXPECT_EQ(gotSkin, skin) << what;
		EXPECT_EQ(gotShaded, shaded) << what;
		EXPECT_TRUE(read.HaveIcon()) << what;
	}

	ScratchFolder fFolder { "zem-icon" };
	std::string fPath;
	std::unique_ptr<BFile> fFile;
};

// The flag is checked as well, since equals() ignores it and an icon that was refused must not
// count as present.
void
ExpectDefaults(const PeopleBitmapCreator& model, const char* what)
{
	const PeopleBitmapCreator defaults;
	EXPECT_TRUE(model.equals(&defaults)) << what;
	EXPECT_FALSE(model.HaveIcon()) << what;
}

} // namespace

TEST_F(PersonFileTest, ColoursComeBackFromTheSavedIcon)
{
	BScreen screen;
	const rgb_color picks[] = { make_color(255, 0, 0), make_color(51, 102, 255), kNiceBlue,
		make_color(17, 180, 99), kDefaultSkinColour };
	for (rgb_color pick : picks) {
		PeopleBitmapCreator saved;
		saved.SetColour(pick, true);
		std::unique_ptr<BBitmap> large(saved.CreateBitmap(1));
		ASSERT_NE(large, nullptr);
		BNodeInfo info(fFile.get());
		ASSERT_EQ(info.SetIcon(static_cast<const uint8*>(large->Bits()),
		              size_t(large->BitsLength()), B_LARGE_ICON),
		    B_OK);

		PeopleBitmapCreator read(fFile.get());
		EXPECT_EQ(read.File(), fFile.get());
		EXPECT_TRUE(read.HaveIcon());
		rgb_color skin, shaded, dbShaded, savedSkin, savedShaded;
		read.GetColours(&skin, &shaded, &dbShaded);
		saved.GetColours(&savedSkin, &savedShaded, nullptr);
		// The icon stores indices, so what comes back is the palette entry of the saved colour and
		// not the colour itself: a pick such as 17,180,99 may return slightly changed.
		EXPECT_EQ(skin, screen.ColorForIndex(screen.IndexForColor(savedSkin)));
		EXPECT_EQ(shaded, screen.ColorForIndex(screen.IndexForColor(savedShaded)));
		// Re-derived from the shade, not read.
		PeopleBitmapCreator derived;
		// Setting skin and shade on a fresh model derives the second shade by the model's own
		// rule, which gives the value to expect.
		derived.SetColour(skin, shaded);
		rgb_color expectedDB;
		derived.GetColours(nullptr, nullptr, &expectedDB);
		EXPECT_EQ(dbShaded, expectedDB);
	}
}

TEST_F(PersonFileTest, DefaultIconReadsBackAsTheDefaults)
{
	PeopleBitmapCreator saved;
	std::unique_ptr<BBitmap> large(saved.CreateBitmap(1));
	ASSERT_NE(large, nullptr);
	WriteIcon(Pixels(*large));
	ExpectReadBack(kDefaultSkinColour, kDefaultShadedColour, "defaults");
}

TEST_F(PersonFileTest, ReadsTheTwoPixelsOfAnyIcon)
{
	// The filler 7 differs from both marked pixels, so reading any other position would show. 426
	// is row 13, column 10 (13 * 32 + 10) and 528 is row 16, column 16.
	std::vector<uint8> icon(1024, 7);
	icon[426] = 63;
	icon[528] = 0;
	// The attribute's type does not matter here, only its 1024 bytes.
	WriteIcon(icon, B_RAW_TYPE);
	ExpectReadBack(kWhite, kBlack, "raw bytes");
}

TEST_F(PersonFileTest, NoIconGivesTheDefaults)
{
	PeopleBitmapCreator read(fFile.get());
	ExpectDefaults(read, "no icon");
	EXPECT_EQ(read.File(), fFile.get());
}

// Only exactly 1024 bytes count as an icon. With 528 bytes the last offset is 527 and the shaded
// pixel is missing; 529 bytes hold both pixels and are refused all the same.
TEST_F(PersonFileTest, DamagedIconsGiveTheDefaults)
{
	struct Case {
		const char* what;
		size_t size;
	} cases[] = {
		{ "empty", 0 },
		{ "one byte short of the shaded pixel", 528 },
		{ "short", 529 },
		{ "a small icon's size", 256 },
		{ "one byte long", 1025 },
		{ "twice the size", 2048 },
	};
	for (const Case& c : cases) {
		// A stale skin pixel that must not leak into the colours.
		WriteIcon(std::vector<uint8>(c.size, 63));
		PeopleBitmapCreator read(fFile.get());
		ExpectDefaults(read, c.what);
	}
}

TEST_F(PersonFileTest, RereadingAfterTheIconWentAway)
{
	std::vector<uint8> icon(1024, 0);
	WriteIcon(icon);
	PeopleBitmapCreator read(fFile.get());
	EXPECT_TRUE(read.HaveIcon());
	ASSERT_EQ(fFile->RemoveAttr("BEOS:L:STD_ICON"), B_OK);
	// Reading again has to drop what the constructor found, the flag included, and not just leave
	// the old colours standing.
	read.ReadColourDetails();
	ExpectDefaults(read, "removed");

	// Opened without the flag that creates it, so the object exists but its InitCheck fails. The
	// model must cope with such a file as it does with one that has no icon.
	BFile missing((fFolder / "gone").c_str(), B_READ_ONLY);
	ASSERT_NE(missing.InitCheck(), B_OK);
	PeopleBitmapCreator unopened(&missing);
	ExpectDefaults(unopened, "a file that could not be opened");
}
