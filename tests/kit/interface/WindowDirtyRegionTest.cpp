// The dirty region a window keeps: disjoint rectangles, nothing counted
// twice, covered rectangles dropped.
#include <gtest/gtest.h>

#include <interface/Region.h>

namespace {

// Adds up the pixels of each rectangle without looking for overlap. A pixel held by two rectangles
// counts twice, so an exact match with the expected area also speaks for disjoint rectangles.
int64
Area(const BRegion& region)
{
	int64 area = 0;
	// IntegerWidth is the last column minus the first, so 0..9 gives 9 and needs the 1 added to
	// count 10 pixels. The cast makes the product 64 bits wide.
	for (const BRect& r : region.Rects())
		area += int64(r.IntegerWidth() + 1) * (r.IntegerHeight() + 1);
	return area;
}

// Compares each pair once. Edges are inclusive, so 0..9 and 10..19 are neighbours that share no
// pixel and count as disjoint.
bool
Disjoint(const BRegion& region)
{
	for (int32 i = 0; i < region.CountRects(); i++) {
		for (int32 j = i + 1; j < region.CountRects(); j++) {
			if (region.RectAt(i).Intersects(region.RectAt(j)))
				return false;
		}
	}
	return true;
}

// The area must match exactly, while maxRects is only an upper bound, so a region may merge
// rectangles further without failing.
struct IncludeCase {
	const char* name;
	std::vector<BRect> rects;
	int64 area;
	int32 maxRects;
};

TEST(WindowDirtyRegionTest, IncludeKeepsRectanglesDisjoint)
{
	// Expected areas count shared pixels once. The corner case is 100 + 100 - 25 = 175, and the
	// cross is 20 + 20 - 4 = 36. In the half-pixel case 0.4 rounds to 0 and 9.4 to 9, which gives
	// 10 x 10.
	const IncludeCase cases[] = {
		{ "one", { BRect(0, 0, 9, 9) }, 100, 1 },
		{ "same twice", { BRect(0, 0, 9, 9), BRect(0, 0, 9, 9) }, 100, 1 },
		{ "inside the first", { BRect(0, 0, 9, 9), BRect(2, 2, 3, 3) }, 100, 1 },
		{ "covering the first", { BRect(2, 2, 3, 3), BRect(0, 0, 9, 9) }, 100, 1 },
		{ "apart", { BRect(0, 0, 9, 9), BRect(20, 20, 29, 29) }, 200, 2 },
		{ "overlapping corner", { BRect(0, 0, 9, 9), BRect(5, 5, 14, 14) }, 175, 3 },
		{ "cross", { BRect(0, 4, 9, 5), BRect(4, 0, 5, 9) }, 36, 3 },
		{ "touching edges", { BRect(0, 0, 9, 9), BRect(10, 0, 19, 9) }, 200, 2 },
		{ "half pixels round", { BRect(0.4f, 0.4f, 9.4f, 9.4f) }, 100, 1 },
		{ "invalid ignored", { BRect(5, 5, 4, 4) }, 0, 0 },
	};
	for (const IncludeCase& c : cases) {
		BRegion region;
		for (const BRect& r : c.rects)
			region.Include(r);
		EXPECT_EQ(Area(region), c.area) << c.name;
		EXPECT_TRUE(Disjoint(region)) << c.name;
		EXPECT_LE(region.CountRects(), c.maxRects) << c.name;
		// For the invalid rectangle this asks an empty region about a rectangle without pixels,
		// and the answer expected is true.
		for (const BRect& r : c.rects)
			EXPECT_TRUE(region.Contains(r)) << c.name;
	}
}

TEST(WindowDirtyRegionTest, ManyRectanglesFallBackToTheirBoundingBox)
{
	BRegion region;
	// The squares are 5 pixels wide with gaps of 5, so no two of them touch. Five more than the
	// limit forces the region to give up exactness.
	for (int32 i = 0; i < BRegion::kMaxRects + 5; i++)
		region.Include(BRect(i * 10, 0, i * 10 + 4, 4));
	EXPECT_LE(region.CountRects(), BRegion::kMaxRects);
	EXPECT_TRUE(Disjoint(region));
	// Only coverage is checked, not the area: the fallback may add pixels but must not lose one.
	for (int32 i = 0; i < BRegion::kMaxRects + 5; i++)
		EXPECT_TRUE(region.Contains(BRect(i * 10, 0, i * 10 + 4, 4))) << i;
}

TEST(WindowDirtyRegionTest, IntersectWithCutsEveryRectangle)
{
	BRegion region;
	region.Include(BRect(0, 0, 9, 9));
	region.Include(BRect(20, 0, 29, 9));
	// 0..9 is cut to 5..9 and 20..29 to 20..24, each 5 rows high, so 25 pixels remain of each.
	region.IntersectWith(BRect(5, 5, 24, 24));
	EXPECT_EQ(Area(region), 25 + 25);
	EXPECT_EQ(region.Frame(), BRect(5, 5, 24, 9));
	region.IntersectWith(BRect(100, 100, 110, 110));
	EXPECT_TRUE(region.IsEmpty());
	EXPECT_FALSE(region.Frame().IsValid());
}

TEST(WindowDirtyRegionTest, ContainsNeedsEveryPixelCovered)
{
	BRegion region;
	region.Include(BRect(0, 0, 9, 9));
	region.Include(BRect(10, 0, 19, 9));
	// Columns 5..14 lie partly in each rectangle. Neither contains them alone, so Contains has to
	// add the pieces up.
	EXPECT_TRUE(region.Contains(BRect(5, 0, 14, 9)));
	EXPECT_FALSE(region.Contains(BRect(5, 0, 20, 9)));
	EXPECT_TRUE(region.Contains(BPoint(19, 9)));
	EXPECT_FALSE(region.Contains(BPoint(20, 9)));
	// Shares the single pixel 19, 9 with the region, which is enough to intersect.
	EXPECT_TRUE(region.Intersects(BRect(19, 9, 30, 30)));
	EXPECT_FALSE(region.Intersects(BRect(20, 10, 30, 30)));
}

TEST(WindowDirtyRegionTest, ExcludeTakesOutExactlyTheRectangle)
{
	struct Case {
		const char* name;
		BRect cut;
		int64 area;
	} cases[] = {
		{ "outside", BRect(20, 20, 29, 29), 100 },
		{ "all of it", BRect(-5, -5, 15, 15), 0 },
		{ "the middle", BRect(3, 3, 6, 6), 84 },
		{ "a corner", BRect(5, 5, 20, 20), 75 },
		{ "one edge pixel row", BRect(0, 9, 9, 9), 90 },
	};
	// Each cut starts from a fresh 10 x 10 square. The middle cut removes 4 x 4 pixels and leaves
	// 84; the corner cut reaches past the square and removes only 5 x 5, leaving 75.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BRegion region(BRect(0, 0, 9, 9));
		region.Exclude(c.cut);
		EXPECT_EQ(Area(region), c.area);
		EXPECT_TRUE(Disjoint(region));
		// Together with the exact area this shows that the cut pixels are gone and no others.
		for (const BRect& r : region.Rects())
			EXPECT_FALSE(r.Intersects(c.cut));
	}
}

// A cut that would take more rectangles than a region keeps leaves the
// region whole: more to draw, never less.
TEST(WindowDirtyRegionTest, AnExclusionPastTheLimitKeepsTheRegion)
{
	BRegion region;
	for (int32 i = 0; i < BRegion::kMaxRects; i++)
		region.Include(BRect(i * 10, 0, i * 10 + 4, 9));
	int64 before = Area(region);
	// Rows 4 and 5 run through the middle of the 10-pixel-high rectangles, so each one crossed
	// would split into rows 0..3 and 6..9. The region is already full and has no room for the
	// extra pieces.
	region.Exclude(BRect(0, 4, 1000, 5));
	EXPECT_EQ(Area(region), before);
}

} // namespace
