#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include <interface/PaletteMaker.h>

namespace {

constexpr int32 kGreyCount = 32;
constexpr uint8 kWhiteIndex = 63;

// Indices 0-31 are a grey ramp from black upwards, so the head of the person
// template, drawn with greys from this range, shades from dark edges to a
// light face. 63 is white. The rest is a six-level colour cube without its
// greys (the ramp has those), in which the three default person colours
// replace their nearest cube entries so they survive snapping, and a few
// skin and hair tones that the cube renders poorly.
constexpr std::array<rgb_color, 12> kExtraColours = { {
	{ 255, 224, 189, 255 },
	{ 241, 194, 125, 255 },
	{ 224, 172, 105, 255 },
	{ 198, 134, 66, 255 },
	{ 141, 85, 36, 255 },
	{ 92, 51, 23, 255 },
	{ 156, 158, 247, 255 },
	{ 25, 25, 230, 255 },
	{ 25, 230, 25, 255 },
	{ 25, 230, 230, 255 },
	{ 230, 25, 230, 255 },
	{ 230, 230, 25, 255 },
} };

// The person's default skin, shade and second shade, and the cube entries
// they replace.
constexpr rgb_color kPersonSkin = { 255, 203, 0, 255 };
constexpr rgb_color kPersonShade = { 255, 101, 0, 255 };
constexpr rgb_color kPersonSecondShade = { 206, 48, 0, 255 };

rgb_color
CubeEntry(uint8 red, uint8 green, uint8 blue)
{
	const rgb_color entry = { red, green, blue, 255 };
	if (entry == rgb_color { 255, 204, 0, 255 })
		return kPersonSkin;
	if (entry == rgb_color { 255, 102, 0, 255 })
		return kPersonShade;
	if (entry == rgb_color { 204, 51, 0, 255 })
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
		list[i] = { uint8(i * 8), uint8(i * 8), uint8(i * 8), 255 };
	list[kWhiteIndex] = { 255, 255, 255, 255 };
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

// Fills inverse tables: each cell holds the entry nearest to the cell's
// centre, ties going to the lower index. The table is split into ever
// smaller boxes: an entry whose nearest point of a box lies farther than
// another entry's farthest point cannot win anywhere in it, so each box
// tries only what its parent left, and a box with one candidate left is
// filled at once. Coordinates are doubled so cell centres stay integers.
class InverseFiller {
public:
	explicit InverseFiller(const rgb_color* list)
	{
		for (int32 i = 0; i < B_TRANSPARENT_MAGIC_CMAP8; i++) {
			fAll.red[i] = 2 * list[i].red;
			fAll.green[i] = 2 * list[i].green;
			fAll.blue[i] = 2 * list[i].blue;
			fAll.index[i] = i;
		}
		fAll.count = B_TRANSPARENT_MAGIC_CMAP8;
	}

	// A table of 3 * bits bits, red in the highest bits.
	template <typename Table> void Fill(int32 bits, Table& table)
	{
		fBits = bits;
		FillBox({ 0, 0, 0 }, 1 << bits, fAll, table);
	}

private:
	// Boxes this small are looked up cell by cell.
	static constexpr int32 kDirectCells = 2;

	struct Cell {
		int32 red, green, blue;
	};
	// Entries in index order, one array per component so the loops over
	// them stay simple.
	struct Candidates {
		int32 count = 0;
		std::array<int32, B_TRANSPARENT_MAGIC_CMAP8> red;
		std::array<int32, B_TRANSPARENT_MAGIC_CMAP8> green;
		std::array<int32, B_TRANSPARENT_MAGIC_CMAP8> blue;
		std::array<int32, B_TRANSPARENT_MAGIC_CMAP8> index;
	};

	int32 Centre(int32 cell) const
	{
		int32 shift = 8 - fBits;
		return (cell << (shift + 1)) + (1 << shift) - 1;
	}

	static int32 Square(int32 value) { return value * value; }

	// The squared distance from value to the nearest and the farthest of
	// the centres low..high.
	static int32 NearSquared(int32 value, int32 low, int32 high)
	{
		return Square(std::max({ low - value, value - high, 0 }));
	}
	static int32 FarSquared(int32 value, int32 low, int32 high)
	{
		return Square(std::max(value - low, high - value));
	}

	// Those of the parent's candidates that may be nearest somewhere in the
	// box, still in index order.
	void Narrow(Cell first, int32 size, const Candidates& parent, Candidates* out) const
	{
		int32 r0 = Centre(first.red), r1 = Centre(first.red + size - 1);
		int32 g0 = Centre(first.green), g1 = Centre(first.green + size - 1);
		int32 b0 = Centre(first.blue), b1 = Centre(first.blue + size - 1);
		int32 nearest = INT_MAX;
		for (int32 i = 0; i < parent.count; i++) {
			nearest = std::min(nearest,
			    FarSquared(parent.red[i], r0, r1) + FarSquared(parent.green[i], g0, g1)
			        + FarSquared(parent.blue[i], b0, b1));
		}
		int32 count = 0;
		for (int32 i = 0; i < parent.count; i++) {
			int32 d = NearSquared(parent.red[i], r0, r1) + NearSquared(parent.green[i], g0, g1)
			    + NearSquared(parent.blue[i], b0, b1);
			if (d > nearest)
				continue;
			out->red[count] = parent.red[i];
			out->green[count] = parent.green[i];
			out->blue[count] = parent.blue[i];
			out->index[count] = parent.index[i];
			count++;
		}
		out->count = count;
	}

	static uint8 Nearest(const Candidates& candidates, int32 red, int32 green, int32 blue)
	{
		int32 best = INT_MAX;
		int32 bestIndex = 0;
		for (int32 i = 0; i < candidates.count; i++) {
			int32 d = Square(candidates.red[i] - red) + Square(candidates.green[i] - green)
			    + Square(candidates.blue[i] - blue);
			if (d < best) {
				best = d;
				bestIndex = candidates.index[i];
			}
		}
		return uint8(bestIndex);
	}

	template <typename Table>
	void FillBox(Cell first, int32 size, const Candidates& parent, Table& table)
	{
		Candidates candidates;
		Narrow(first, size, parent, &candidates);
		if (candidates.count == 1) {
			Set(first, size, uint8(candidates.index[0]), table);
			return;
		}
		if (size <= kDirectCells) {
			FillDirectly(first, size, candidates, table);
			return;
		}
		int32 half = size / 2;
		for (int32 r = 0; r < 2; r++) {
			for (int32 g = 0; g < 2; g++) {
				for (int32 b = 0; b < 2; b++) {
					Cell child
					    = { first.red + r * half, first.green + g * half, first.blue + b * half };
					FillBox(child, half, candidates, table);
				}
			}
		}
	}

	int32 CellIndex(int32 red, int32 green, int32 blue) const
	{
		return (red << (2 * fBits)) | (green << fBits) | blue;
	}

	template <typename Table>
	void FillDirectly(Cell first, int32 size, const Candidates& candidates, Table& table) const
	{
		for (int32 r = first.red; r < first.red + size; r++) {
			for (int32 g = first.green; g < first.green + size; g++) {
				for (int32 b = first.blue; b < first.blue + size; b++) {
					table[CellIndex(r, g, b)]
					    = Nearest(candidates, Centre(r), Centre(g), Centre(b));
				}
			}
		}
	}

	template <typename Table> void Set(Cell first, int32 size, uint8 index, Table& table) const
	{
		for (int32 r = first.red; r < first.red + size; r++) {
			for (int32 g = first.green; g < first.green + size; g++)
				std::fill_n(&table[CellIndex(r, g, first.blue)], size, index);
		}
	}

	Candidates fAll;
	int32 fBits = 0;
};

} // namespace

std::unique_ptr<PaletteTables>
PaletteMaker::Make()
{
	auto tables = std::make_unique<PaletteTables>();
	color_map& map = tables->map;
	map.id = B_MAIN_SCREEN_ID;
	FillPalette(map.color_list);
	InverseFiller filler(map.color_list);
	filler.Fill(kPaletteInverseBits, tables->inverse);
	filler.Fill(5, map.index_map);
	for (int32 i = 0; i < 255; i++) {
		const rgb_color& c = map.color_list[i];
		map.inversion_map[i]
		    = PaletteLookup(tables->inverse.data(), 255 - c.red, 255 - c.green, 255 - c.blue);
	}
	map.inversion_map[255] = 255;
	return tables;
}
