#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

#include <interface/Screen.h>

namespace {

int32
DistanceSquared(rgb_color a, rgb_color b)
{
	int32 dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
	return dr * dr + dg * dg + db * db;
}

uint8
BruteForceNearest(rgb_color colour)
{
	BScreen screen;
	uint8 best = 0;
	for (int32 i = 1; i < 255; i++) {
		if (DistanceSquared(screen.ColorForIndex(uint8(i)), colour)
		    < DistanceSquared(screen.ColorForIndex(best), colour))
			best = uint8(i);
	}
	return best;
}

int32
Brightness(rgb_color c)
{
	return c.red + c.green + c.blue;
}

} // namespace

TEST(ScreenTest, FixedEntries)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	EXPECT_EQ(screen.ColorForIndex(0), make_color(0, 0, 0));
	EXPECT_EQ(screen.ColorForIndex(63), make_color(255, 255, 255));
	EXPECT_EQ(screen.ColorForIndex(B_TRANSPARENT_MAGIC_CMAP8), B_TRANSPARENT_COLOR);
	for (int32 i = 0; i < 255; i++)
		EXPECT_EQ(screen.ColorForIndex(uint8(i)).alpha, 255) << "index " << i;
}

// The person templates draw their head with these greys, from the darkest
// edge to the lightest face.
TEST(ScreenTest, TemplateGreysAreGreysInOrder)
{
	BScreen screen;
	const uint8 greys[] = { 0, 2, 4, 8, 9, 10, 11, 17, 21, 22, 24, 27, 28, 29, 30, 63 };
	for (size_t i = 0; i < std::size(greys); i++) {
		rgb_color c = screen.ColorForIndex(greys[i]);
		EXPECT_TRUE(c.red == c.green && c.green == c.blue) << "index " << int(greys[i]);
		if (i > 0) {
			EXPECT_GT(Brightness(c), Brightness(screen.ColorForIndex(greys[i - 1])))
			    << "index " << int(greys[i]) << " after " << int(greys[i - 1]);
		}
	}
}

TEST(ScreenTest, EveryEntryIsItsOwnNearest)
{
	BScreen screen;
	for (int32 i = 0; i < 255; i++) {
		rgb_color c = screen.ColorForIndex(uint8(i));
		EXPECT_EQ(screen.IndexForColor(c), i)
		    << int(c.red) << "," << int(c.green) << "," << int(c.blue);
	}
}

TEST(ScreenTest, TransparentIndexIsNeverTheAnswer)
{
	BScreen screen;
	for (int32 r = 0; r < 256; r += 3) {
		for (int32 g = 0; g < 256; g += 3) {
			for (int32 b = 0; b < 256; b += 3)
				ASSERT_NE(screen.IndexForColor(uint8(r), uint8(g), uint8(b)), 255)
				    << r << "," << g << "," << b;
		}
	}
	EXPECT_NE(screen.IndexForColor(B_TRANSPARENT_COLOR), 255);
}

TEST(ScreenTest, AlphaDoesNotCount)
{
	BScreen screen;
	const rgb_color samples[] = { { 10, 200, 30, 0 }, { 255, 203, 0, 17 }, { 119, 116, 119, 0 } };
	for (rgb_color c : samples) {
		uint8 opaque = screen.IndexForColor(c.red, c.green, c.blue, 255);
		EXPECT_EQ(screen.IndexForColor(c.red, c.green, c.blue, c.alpha), opaque);
		EXPECT_EQ(screen.IndexForColor(c), opaque);
	}
}

// The table answers per cell of four levels a component, so it may miss the
// true nearest entry by at most twice the distance from a colour to its
// cell's centre (1.5 levels a component).
TEST(ScreenTest, TableIsCloseToTheTrueNearest)
{
	BScreen screen;
	const double slack = 2 * std::sqrt(3.0) * 1.5;
	std::mt19937 random(1234);
	std::uniform_int_distribution<int> component(0, 255);
	int32 exact = 0;
	const int32 samples = 3000;
	for (int32 i = 0; i < samples; i++) {
		rgb_color c = make_color(
		    uint8(component(random)), uint8(component(random)), uint8(component(random)));
		uint8 table = screen.IndexForColor(c);
		uint8 best = BruteForceNearest(c);
		double tableDistance = std::sqrt(DistanceSquared(screen.ColorForIndex(table), c));
		double bestDistance = std::sqrt(DistanceSquared(screen.ColorForIndex(best), c));
		ASSERT_LE(tableDistance, bestDistance + slack)
		    << int(c.red) << "," << int(c.green) << "," << int(c.blue);
		exact += table == best;
	}
	// Misses happen only near the border between two entries.
	EXPECT_GT(exact, samples * 9 / 10);
}

TEST(ScreenTest, SnappingLosesLittle)
{
	BScreen screen;
	int32 worst = 0;
	for (int32 r = 0; r < 256; r += 5) {
		for (int32 g = 0; g < 256; g += 5) {
			for (int32 b = 0; b < 256; b += 5) {
				rgb_color c = make_color(uint8(r), uint8(g), uint8(b));
				worst = std::max(
				    worst, DistanceSquared(screen.ColorForIndex(screen.IndexForColor(c)), c));
			}
		}
	}
	// A six-level cube leaves at most about 44 between a colour and its entry.
	EXPECT_LE(std::sqrt(double(worst)), 50.0);
}

TEST(ScreenTest, ColorMapAgreesWithTheLookups)
{
	BScreen screen;
	const color_map* map = screen.ColorMap();
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map, system_colors());
	for (int32 i = 0; i < 256; i++)
		EXPECT_EQ(map->color_list[i], screen.ColorForIndex(uint8(i))) << "index " << i;
	// The 15-bit table of the map points near each of its cells.
	for (int32 cell = 0; cell < 32768; cell += 97) {
		rgb_color centre = make_color(uint8(((cell >> 10) << 3) + 4),
		    uint8((((cell >> 5) & 31) << 3) + 4), uint8(((cell & 31) << 3) + 4));
		uint8 index = map->index_map[cell];
		ASSERT_NE(index, 255);
		double table = std::sqrt(DistanceSquared(map->color_list[index], centre));
		double best
		    = std::sqrt(DistanceSquared(map->color_list[BruteForceNearest(centre)], centre));
		EXPECT_LE(table, best + 2) << "cell " << cell;
	}
}

// The entry nearest to a point given in doubled coordinates (so that cell
// centres are whole numbers), ties going to the lower index: what every cell
// of the inverse tables must hold.
uint8
BruteForceNearestDoubled(const color_map* map, int32 red, int32 green, int32 blue)
{
	int32 bestDistance = INT32_MAX;
	uint8 best = 0;
	for (int32 i = 0; i < 255; i++) {
		const rgb_color& c = map->color_list[i];
		int32 dr = 2 * c.red - red, dg = 2 * c.green - green, db = 2 * c.blue - blue;
		int32 d = dr * dr + dg * dg + db * db;
		if (d < bestDistance) {
			bestDistance = d;
			best = uint8(i);
		}
	}
	return best;
}

// Each cell of 6 bits a component answers with the entry nearest to its
// centre, exactly, for every colour inside the cell.
TEST(ScreenTest, EveryCellHoldsTheEntryNearestToItsCentre)
{
	BScreen screen;
	const color_map* map = screen.ColorMap();
	int32 wrong = 0;
	for (int32 r = 0; r < 64; r++) {
		for (int32 g = 0; g < 64; g++) {
			for (int32 b = 0; b < 64; b++) {
				uint8 expected = BruteForceNearestDoubled(map, 8 * r + 3, 8 * g + 3, 8 * b + 3);
				// The cell's first and last colour, so a table shifted by one
				// colour shows.
				uint8 low = screen.IndexForColor(uint8(4 * r), uint8(4 * g), uint8(4 * b));
				uint8 high
				    = screen.IndexForColor(uint8(4 * r + 3), uint8(4 * g + 3), uint8(4 * b + 3));
				if ((low != expected || high != expected) && wrong++ < 10) {
					ADD_FAILURE() << "cell " << r << "," << g << "," << b << ": " << int(low) << "/"
					              << int(high) << " instead of " << int(expected);
				}
			}
		}
	}
	EXPECT_EQ(wrong, 0);
}

TEST(ScreenTest, EveryCellOfTheMapsTableHoldsTheEntryNearestToItsCentre)
{
	const color_map* map = system_colors();
	int32 wrong = 0;
	for (int32 cell = 0; cell < 32768; cell++) {
		int32 r = cell >> 10, g = (cell >> 5) & 31, b = cell & 31;
		uint8 expected = BruteForceNearestDoubled(map, 16 * r + 7, 16 * g + 7, 16 * b + 7);
		if (map->index_map[cell] != expected && wrong++ < 10) {
			ADD_FAILURE() << "cell " << r << "," << g << "," << b << ": "
			              << int(map->index_map[cell]) << " instead of " << int(expected);
		}
	}
	EXPECT_EQ(wrong, 0);
}

TEST(ScreenTest, InvertedIndices)
{
	BScreen screen;
	EXPECT_EQ(screen.InvertIndex(0), 63);
	EXPECT_EQ(screen.InvertIndex(63), 0);
	EXPECT_EQ(screen.InvertIndex(255), 255);
	rgb_color red = screen.ColorForIndex(screen.IndexForColor(255, 0, 0));
	rgb_color cyan = screen.ColorForIndex(screen.InvertIndex(screen.IndexForColor(red)));
	EXPECT_EQ(cyan, make_color(0, 255, 255));
}

// Every thread may be the first to ask; all must see the same complete table.
TEST(ScreenTest, LookupsFromManyThreads)
{
	auto work = [] {
		BScreen screen;
		uint32 sum = 0;
		for (int32 i = 0; i < 20000; i++)
			sum += screen.IndexForColor(uint8(i), uint8(i >> 3), uint8(i >> 7));
		return sum;
	};
	std::vector<std::future<uint32>> results;
	for (int32 i = 0; i < 8; i++)
		results.push_back(std::async(std::launch::async, work));
	uint32 expected = work();
	for (auto& result : results) {
		// The reaper: a hung lookup fails the test instead of stalling it.
		ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
		EXPECT_EQ(result.get(), expected);
	}
}
