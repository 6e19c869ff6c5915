#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include <interface/Bitmap.h>

#include "resources/ResourceLoaders.h"

namespace {

// The templates pixel by pixel; D is 197 in the large one and 250 in the
// small one.
const char* const kLarge[] = {
	"................................",
	"................................",
	"................................",
	"..........aaKc..................",
	".........blkhca.................",
	"........blWWlieK................",
	"........alWWligK................",
	"........bimlkhcK................",
	"........acijigcK................",
	".......KSKfgcgK.................",
	"......KWSHKKKKHKK...............",
	"......KSWWHHHHHHSK..............",
	"......KSSSWWSSSSHK..............",
	"......KSSSSSWWSHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	"......KSSSSSSSHHHK..............",
	".......KSSSSSSHHDK..............",
	".......KSSSSSSHDK...............",
	".......KSSDSSSDDK...............",
	".......KSSDSSDDHKf..............",
	".......KSSDSSHHHKfgf............",
	".......KSSDSSHHHKfgfgg..........",
	".......KSSDSSHHHKfgfggfg........",
	".......KSSDSSHHHKfgfggfggf......",
	".......KSSDSSHHHKfgfggfggf......",
	".......KSSDSSHHHKfgfggfg........",
	".......KKSDSSHHHKfgfgg..........",
	".........KKSSHHKfgfg............",
	"...........KKKKfgfg.............",
};

const char* const kSmall[] = {
	".....aaK........",
	"....bioiK.......",
	"....anomK.......",
	"....KiljK.......",
	"...KDKKKKK......",
	"...KSSDDDDK.....",
	"...KSSSSHHK.....",
	"...KSSSSHHK.....",
	"...KSSSSHHK.....",
	"....KSSSHHK.....",
	"....KSSHHK......",
	"....KSSHHK......",
	"....KSSHHK......",
	"....KSSHHKfg....",
	"....KKSHHKfgf...",
	"......KKKfgfg...",
};

uint8
IndexOf(char c, uint8 secondShade)
{
	static const std::map<char, uint8> legend = { { '.', 255 }, { 'S', 249 }, { 'H', 125 },
		{ 'K', 0 }, { 'W', 63 }, { 'a', 2 }, { 'b', 4 }, { 'c', 8 }, { 'e', 9 }, { 'f', 10 },
		{ 'g', 11 }, { 'h', 17 }, { 'i', 21 }, { 'j', 22 }, { 'k', 24 }, { 'l', 27 }, { 'm', 28 },
		{ 'n', 29 }, { 'o', 30 } };
	return c == 'D' ? secondShade : legend.at(c);
}

struct TemplateCase {
	const char* name;
	const char* const* rows;
	int32 side;
	uint8 secondShade;
	int32 skin, shaded, large, small;
};

const TemplateCase kTemplates[] = {
	{ "Person Large", kLarge, 32, 197, 102, 53, 15, 0 },
	{ "Person Small", kSmall, 16, 250, 26, 18, 0, 5 },
};

} // namespace

TEST(TemplateTest, PixelExact)
{
	for (const TemplateCase& c : kTemplates) {
		std::unique_ptr<BBitmap> bitmap(LoadResourceBitmap(c.name));
		ASSERT_NE(bitmap, nullptr) << c.name;
		const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
		for (int32 y = 0; y < c.side; y++) {
			for (int32 x = 0; x < c.side; x++) {
				EXPECT_EQ(bits[y * bitmap->BytesPerRow() + x], IndexOf(c.rows[y][x], c.secondShade))
				    << c.name << " column " << x << " row " << y;
			}
		}
	}
}

TEST(TemplateTest, PlaceholderCounts)
{
	for (const TemplateCase& c : kTemplates) {
		std::unique_ptr<BBitmap> bitmap(LoadResourceBitmap(c.name));
		ASSERT_NE(bitmap, nullptr) << c.name;
		std::map<uint8, int32> counts;
		const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
		for (int32 i = 0; i < bitmap->BitsLength(); i++)
			counts[bits[i]]++;
		EXPECT_EQ(counts[249], c.skin) << c.name;
		EXPECT_EQ(counts[125], c.shaded) << c.name;
		EXPECT_EQ(counts[197], c.large) << c.name;
		EXPECT_EQ(counts[250], c.small) << c.name;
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
