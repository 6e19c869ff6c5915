#include "Screen.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace {

constexpr int32 kGreyCount = 32;
constexpr uint8 kWhiteIndex = 63;
constexpr int32 kInverseBits = 6;
constexpr int32 kInverseSize = 1 << (3 * kInverseBits);

// Indices 0-31 are a grey ramp from black upwards, so the head of the person
// template, drawn with greys from this range, shades from dark edges to a
// light face. 63 is white. The rest is a six-level colour cube without its
// greys (the ramp has those), in which the three default person colours
// replace their nearest cube entries so they survive snapping, and a few
// skin and hair tones that the cube renders poorly.
constexpr std::array<rgb_color, 12> kExtraColours = {{
	{255, 224, 189, 255},
	{241, 194, 125, 255},
	{224, 172, 105, 255},
	{198, 134, 66, 255},
	{141, 85, 36, 255},
	{92, 51, 23, 255},
	{156, 158, 247, 255},
	{25, 25, 230, 255},
	{25, 230, 25, 255},
	{25, 230, 230, 255},
	{230, 25, 230, 255},
	{230, 230, 25, 255},
}};

// The person's default skin, shade and second shade, and the cube entries
// they replace.
constexpr rgb_color kPersonSkin = {255, 203, 0, 255};
constexpr rgb_color kPersonShade = {255, 101, 0, 255};
constexpr rgb_color kPersonSecondShade = {206, 48, 0, 255};

rgb_color
CubeEntry(uint8 red, uint8 green, uint8 blue)
{
	const rgb_color entry = {red, green, blue, 255};
	if (entry == rgb_color{255, 204, 0, 255})
		return kPersonSkin;
	if (entry == rgb_color{255, 102, 0, 255})
		return kPersonShade;
	if (entry == rgb_color{204, 51, 0, 255})
		return kPersonSecondShade;
	return entry;
}

std::vector<rgb_color>
CubeColours()
{
	std::vector<rgb_color> cube;
	for (int32 r = 0; r < 6; r++) {
		for (int32 g = 0; g < 6; g++) {
			for (int32 b = 0; b < 6; b++) {
				if (r == g && g == b)
					continue;
				cube.push_back(CubeEntry(uint8(r * 51), uint8(g * 51), uint8(b * 51)));
			}
		}
	}
	return cube;
}

void
MoveTo(rgb_color* list, rgb_color colour, int32 index)
{
	for (int32 i = 0; i < 255; i++) {
		if (list[i] == colour) {
			std::swap(list[i], list[index]);
			return;
		}
	}
}

void
FillPalette(rgb_color* list)
{
	for (int32 i = 0; i < kGreyCount; i++)
		list[i] = {uint8(i * 8), uint8(i * 8), uint8(i * 8), 255};
	list[kWhiteIndex] = {255, 255, 255, 255};
	std::vector<rgb_color> rest = CubeColours();
	rest.insert(rest.end(), kExtraColours.begin(), kExtraColours.end());
	int32 index = kGreyCount;
	for (const rgb_color& colour : rest) {
		if (index == kWhiteIndex)
			index++;
		if (index >= B_TRANSPARENT_MAGIC_CMAP8)
			break;
		list[index++] = colour;
	}
	list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;
	// The person templates mark the body with these indices; holding the
	// default colours there, an unrendered template shows the default person.
	MoveTo(list, kPersonSkin, 249);
	MoveTo(list, kPersonShade, 125);
	MoveTo(list, kPersonSecondShade, 197);
}

// Nearest-entry search over the palette sorted by red: once the red distance
// alone exceeds the best found, no further entry can win. Coordinates are
// doubled so cell centres stay integers. Ties go to the lower index.
class NearestSearch {
public:
	explicit NearestSearch(const rgb_color* list)
	{
		for (int32 i = 0; i < 255; i++)
			fEntries.push_back({2 * list[i].red, 2 * list[i].green, 2 * list[i].blue, i});
		std::sort(fEntries.begin(), fEntries.end(),
			[](const Entry& a, const Entry& b) { return a.red < b.red; });
	}

	uint8 Find(int32 red, int32 green, int32 blue) const
	{
		auto start = std::lower_bound(fEntries.begin(), fEntries.end(), red,
			[](const Entry& e, int32 value) { return e.red < value; });
		Best best;
		for (auto it = start; it != fEntries.end() && best.Consider(*it, red, green, blue); ++it)
			;
		for (auto it = start; it != fEntries.begin() && best.Consider(*(it - 1), red, green, blue);
			 --it)
			;
		return uint8(best.index);
	}

private:
	struct Entry {
		int32 red, green, blue, index;
	};
	struct Best {
		int32 distance = INT_MAX;
		int32 index = 0;
		// False once the entry is too far in red for any later one to win.
		bool Consider(const Entry& e, int32 red, int32 green, int32 blue)
		{
			int32 dr = (e.red - red) * (e.red - red);
			if (dr > distance)
				return false;
			int32 d = dr + (e.green - green) * (e.green - green) + (e.blue - blue) * (e.blue - blue);
			if (d < distance || (d == distance && e.index < index)) {
				distance = d;
				index = e.index;
			}
			return true;
		}
	};
	std::vector<Entry> fEntries;
};

// Fills an inverse table of 3 * bits bits: each cell holds the entry nearest
// to the cell's centre.
template <typename Table>
void
FillInverse(const NearestSearch& search, int32 bits, Table& table)
{
	int32 cells = 1 << bits;
	int32 shift = 8 - bits;
	auto centre = [&](int32 cell) { return (cell << (shift + 1)) + (1 << shift) - 1; };
	for (int32 r = 0; r < cells; r++) {
		for (int32 g = 0; g < cells; g++) {
			for (int32 b = 0; b < cells; b++)
				table[(r << (2 * bits)) | (g << bits) | b] = search.Find(centre(r), centre(g), centre(b));
		}
	}
}

struct SystemPalette {
	color_map map;
	std::array<uint8, kInverseSize> inverse;

	SystemPalette()
	{
		map.id = B_MAIN_SCREEN_ID;
		FillPalette(map.color_list);
		NearestSearch search(map.color_list);
		FillInverse(search, kInverseBits, inverse);
		FillInverse(search, 5, map.index_map);
		for (int32 i = 0; i < 255; i++) {
			const rgb_color& c = map.color_list[i];
			map.inversion_map[i] = Lookup(255 - c.red, 255 - c.green, 255 - c.blue);
		}
		map.inversion_map[255] = 255;
	}

	uint8 Lookup(uint8 red, uint8 green, uint8 blue) const
	{
		constexpr int32 shift = 8 - kInverseBits;
		return inverse[((red >> shift) << (2 * kInverseBits)) | ((green >> shift) << kInverseBits)
			| (blue >> shift)];
	}
};

const SystemPalette&
Palette()
{
	// Built on first use; a function-local static is initialised once even
	// when threads race for it.
	static const SystemPalette sPalette;
	return sPalette;
}

} // namespace

BScreen::BScreen(screen_id id) : fID(id) {}

const color_map*
BScreen::ColorMap() const
{
	return &Palette().map;
}

uint8
BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8) const
{
	return Palette().Lookup(red, green, blue);
}

uint8
BScreen::IndexForColor(rgb_color color) const
{
	return Palette().Lookup(color.red, color.green, color.blue);
}

rgb_color
BScreen::ColorForIndex(uint8 index) const
{
	return Palette().map.color_list[index];
}

uint8
BScreen::InvertIndex(uint8 index) const
{
	return Palette().map.inversion_map[index];
}

const color_map*
system_colors()
{
	return &Palette().map;
}
