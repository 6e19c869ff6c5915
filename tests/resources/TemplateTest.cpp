// The two person templates as the program loads them. Their pixels live
// only in resources/art/person.art; these tests check what the renderer,
// the colour read-back and the preview rely on: the palette indices used,
// the placeholder counts, a body closed by its outline, where the figure
// lies, and the pixels the preview draws differently.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <interface/Bitmap.h>

#include "resources/ResourceLoaders.h"

namespace {

constexpr uint8 kTransparent = 255;
constexpr uint8 kSkin = 249;
constexpr uint8 kShaded = 125;
constexpr uint8 kBlack = 0;
constexpr uint8 kWhite = 63;

// The template's indices, rows packed.
class Template {
public:
	explicit Template(const char* name)
	    : fBitmap(LoadResourceBitmap(name))
	{ }

	bool IsValid() const { return fBitmap != nullptr; }
	int32 Side() const { return int32(fBitmap->Bounds().Width()) + 1; }
	uint8 At(int32 column, int32 row) const
	{
		if (column < 0 || row < 0 || column >= Side() || row >= Side())
			return kTransparent;
		return static_cast<const uint8*>(fBitmap->Bits())[row * fBitmap->BytesPerRow() + column];
	}

private:
	std::unique_ptr<BBitmap> fBitmap;
};

struct TemplateCase {
	const char* name;
	int32 side;
	uint8 secondShade;
	int32 skin, shaded, large, small;
	// The columns and rows that hold anything, edges included.
	BRect extent;
};

const TemplateCase kTemplates[] = {
	// The preview shows the large figure from x 11 to 50 and y 7 to 64.
	{ "Person Large", 32, 197, 102, 53, 15, 0, BRect(6, 3, 25, 31) },
	{ "Person Small", 16, 250, 26, 18, 0, 5, BRect(3, 0, 12, 15) },
};

bool
IsPlaceholder(uint8 index, const TemplateCase& c)
{
	return index == kSkin || index == kShaded || index == c.secondShade;
}

} // namespace

TEST(TemplateTest, OnlyThePlaceholdersAndTheFixedPaletteGreysAreUsed)
{
	const std::set<uint8> fixed
	    = { kTransparent, kBlack, kWhite, 2, 4, 8, 9, 10, 11, 17, 21, 22, 24, 27, 28, 29, 30 };
	for (const TemplateCase& c : kTemplates) {
		Template figure(c.name);
		ASSERT_TRUE(figure.IsValid()) << c.name;
		ASSERT_EQ(figure.Side(), c.side) << c.name;
		for (int32 row = 0; row < c.side; row++) {
			for (int32 column = 0; column < c.side; column++) {
				uint8 index = figure.At(column, row);
				EXPECT_TRUE(fixed.count(index) == 1 || IsPlaceholder(index, c))
				    << c.name << " " << column << "," << row << " holds " << int(index);
			}
		}
	}
}

TEST(TemplateTest, PlaceholderCounts)
{
	for (const TemplateCase& c : kTemplates) {
		Template figure(c.name);
		ASSERT_TRUE(figure.IsValid()) << c.name;
		std::map<uint8, int32> counts;
		for (int32 row = 0; row < c.side; row++) {
			for (int32 column = 0; column < c.side; column++)
				counts[figure.At(column, row)]++;
		}
		EXPECT_EQ(counts[249], c.skin) << c.name;
		EXPECT_EQ(counts[125], c.shaded) << c.name;
		EXPECT_EQ(counts[197], c.large) << c.name;
		EXPECT_EQ(counts[250], c.small) << c.name;
	}
}

// A body pixel next to a transparent one would let the person's colour
// leak out of the figure.
TEST(TemplateTest, TheOutlineClosesTheBody)
{
	for (const TemplateCase& c : kTemplates) {
		Template figure(c.name);
		ASSERT_TRUE(figure.IsValid()) << c.name;
		for (int32 row = 0; row < c.side; row++) {
			for (int32 column = 0; column < c.side; column++) {
				if (!IsPlaceholder(figure.At(column, row), c))
					continue;
				for (auto [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) {
					EXPECT_NE(figure.At(column + dx, row + dy), kTransparent)
					    << c.name << " body pixel " << column << "," << row << " is open";
				}
			}
		}
	}
}

TEST(TemplateTest, TheFigureLiesWhereThePreviewAndTheIconsShowIt)
{
	for (const TemplateCase& c : kTemplates) {
		Template figure(c.name);
		ASSERT_TRUE(figure.IsValid()) << c.name;
		BRect extent;
		for (int32 row = 0; row < c.side; row++) {
			for (int32 column = 0; column < c.side; column++) {
				if (figure.At(column, row) == kTransparent)
					continue;
				BRect pixel(column, row, column, row);
				extent = extent.IsValid() ? extent | pixel : pixel;
			}
		}
		EXPECT_EQ(extent, c.extent) << c.name;
	}
}

// Colours are read back from these two pixels of a stored large icon.
TEST(TemplateTest, ColourPixelsOfTheLargeTemplate)
{
	std::unique_ptr<BBitmap> bitmap(LoadResourceBitmap("Person Large"));
	ASSERT_NE(bitmap, nullptr);
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	EXPECT_EQ(bits[426], 249);
	EXPECT_EQ(bits[13 * 32 + 10], 249);
	EXPECT_EQ(bits[528], 125);
	EXPECT_EQ(bits[16 * 32 + 16], 125);
}

// The preview draws these pixels otherwise than by their index: it names
// them by place, so the template must still hold what it names.
TEST(TemplateTest, ThePixelsThePreviewTreatsApartHoldWhatItExpects)
{
	Template figure("Person Large");
	ASSERT_TRUE(figure.IsValid());
	struct Expected {
		int32 column;
		int32 row;
		uint8 index;
		const char* what;
	} pixels[] = {
		{ 12, 3, kBlack, "head, palette black" },
		{ 15, 5, kBlack, "head, palette black" },
		{ 15, 8, kBlack, "head, palette black" },
		{ 9, 9, kBlack, "neck, palette black" },
		{ 14, 9, kBlack, "neck, palette black" },
		{ 10, 10, kBlack, "neck, palette black" },
		{ 13, 10, kBlack, "neck, palette black" },
		{ 14, 6, 11, "drawn with entry 9" },
		{ 25, 26, 10, "shadow tip, left out" },
		{ 25, 27, 10, "shadow tip, left out" },
		{ 7, 10, kWhite, "body highlight, left out" },
		{ 8, 11, kWhite, "body highlight, left out" },
		{ 9, 11, kWhite, "body highlight, left out" },
		{ 10, 12, kWhite, "body highlight, left out" },
		{ 11, 12, kWhite, "body highlight, left out" },
		{ 12, 13, kWhite, "body highlight, left out" },
		{ 13, 13, kWhite, "body highlight, left out" },
	};
	for (const Expected& pixel : pixels) {
		EXPECT_EQ(int(figure.At(pixel.column, pixel.row)), int(pixel.index))
		    << pixel.column << "," << pixel.row << ": " << pixel.what;
	}
	// Besides the seven highlights, white is only the head's four.
	int32 whites = 0;
	for (int32 row = 0; row < 32; row++) {
		for (int32 column = 0; column < 32; column++)
			whites += figure.At(column, row) == kWhite ? 1 : 0;
	}
	EXPECT_EQ(whites, 7 + 4);
}
