// The swatch: which clicks switch parts and post, and how the parts look.
#include "icon/ShadingStyleView.h"

#include "PeopleZemViewTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/Colours.h"

using namespace colour_test;

namespace {

// Clicks through a ShadingStyleView placed in a CountingWindow and checks its selection, the
// messages that window receives and the pixels drawn. The view has two parts: a square in the skin
// colour, and a band in the shaded colour with a right and a bottom arm. Points are given in the
// view's own coordinates; kOrigin shifts them into the window for clicks and for LocalPixel.
constexpr BPoint kOrigin(83, 10);
constexpr rgb_color kSkin = { 200, 40, 30, 255 };
constexpr rgb_color kShaded = { 20, 150, 60, 255 };

class ShadingStyleViewTest : public ColourFixture {
protected:
	void SetUp() override
	{
		ColourFixture::SetUp();
		fWindow = MakeWindow<CountingWindow>(BRect(100, 100, 236, 324));
		fSwatch = new ShadingStyleView(BRect(83, 10, 126, 53));
		// Set before AddChild, so no lock is needed; from then on the window owns the view, and
		// calls into it need the window's lock.
		fSwatch->SetColours(kSkin, kShaded);
		fWindow->AddChild(fSwatch);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	bool SkinSelected()
	{
		fWindow->Lock();
		bool selected = fSwatch->IsSkinSelected();
		fWindow->Unlock();
		return selected;
	}

	uint32 LocalPixel(int32 x, int32 y) const
	{
		return Pixel(fWindow, x + int32(kOrigin.x), y + int32(kOrigin.y));
	}

	CountingWindow* fWindow = nullptr;
	ShadingStyleView* fSwatch = nullptr;
};

TEST_F(ShadingStyleViewTest, OnlyAClickOnTheOtherPartSwitchesAndPosts)
{
	struct Step {
		BPoint where;
		int32 posts; // in total so far
		bool skinSelected;
	} steps[] = {
		{ BPoint(10, 10), 0, true }, // the square, selected already
		{ BPoint(10, 10), 0, true },
		{ BPoint(30, 10), 1, false }, // the right arm
		{ BPoint(30, 10), 1, false },
		{ BPoint(10, 30), 1, false }, // the bottom arm
		{ BPoint(22, 22), 1, false }, // between square and band
		{ BPoint(1, 1), 2, true }, // the square's corner
		{ BPoint(22, 22), 2, true },
		{ BPoint(43, 43), 2, true }, // outside both
		{ BPoint(10, 30), 3, false },
		{ BPoint(41, 41), 3, false },
		{ BPoint(20, 20), 4, true },
		{ BPoint(41, 1), 5, false },
	};
	// The clicks build on each other: the right arm brings the total to 1, the bottom arm after it
	// adds nothing because both arms are one part, and the corner 1, 1 makes it 2. A switching row
	// put in between shifts the later totals.
	for (const Step& step : steps) {
		Click(fWindow, step.where + kOrigin);
		EXPECT_EQ(fWindow->Count(kMsgShadingToggled), step.posts)
		    << "after a click at " << step.where.x << "," << step.where.y;
		EXPECT_EQ(SkinSelected(), step.skinSelected)
		    << "after a click at " << step.where.x << "," << step.where.y;
	}
}

TEST_F(ShadingStyleViewTest, SwitchingMovesTheThickOutlineAndKeepsTheColours)
{
	struct Sample {
		int32 x;
		int32 y;
	};
	// Just inside each part's edge: black while its outline is thick.
	const Sample squareInner = { 2, 10 };
	const Sample bandInner = { 27, 10 };
	EXPECT_EQ(Hex(LocalPixel(10, 10)), Hex(Packed(kSkin)));
	EXPECT_EQ(Hex(LocalPixel(33, 33)), Hex(Packed(kShaded)));
	EXPECT_EQ(Hex(LocalPixel(squareInner.x, squareInner.y)), Hex(Packed(kBlack)));
	EXPECT_EQ(Hex(LocalPixel(bandInner.x, bandInner.y)), Hex(Packed(kShaded)));

	Click(fWindow, BPoint(30, 30) + kOrigin);
	EXPECT_EQ(Hex(LocalPixel(10, 10)), Hex(Packed(kSkin)));
	EXPECT_EQ(Hex(LocalPixel(33, 33)), Hex(Packed(kShaded)));
	EXPECT_EQ(Hex(LocalPixel(bandInner.x, bandInner.y)), Hex(Packed(kBlack)));
	EXPECT_EQ(Hex(LocalPixel(squareInner.x, squareInner.y)), Hex(Packed(kSkin)));
	// The unselected square's outline is dotted in skin colour and black.
	bool sawSkin = false;
	bool sawBlack = false;
	// Scans 18 pixels and gathers both colours, so the test does not depend on where the dots
	// begin.
	for (int32 x = 2; x < 20; x++) {
		uint32 pixel = LocalPixel(x, 1);
		sawSkin |= pixel == Packed(kSkin);
		sawBlack |= pixel == Packed(kBlack);
	}
	EXPECT_TRUE(sawSkin && sawBlack) << "the square's top edge is not dotted";
}

TEST_F(ShadingStyleViewTest, NewColoursShowInBothParts)
{
	constexpr rgb_color skin = { 1, 2, 3, 255 };
	constexpr rgb_color shaded = { 250, 251, 252, 255 };
	fWindow->Lock();
	fSwatch->SetColours(skin, shaded);
	fWindow->Unlock();
	// The pixels are only current once the window has handled the redraw.
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(Hex(LocalPixel(10, 10)), Hex(Packed(skin)));
	// One sample in each arm of the band.
	EXPECT_EQ(Hex(LocalPixel(33, 10)), Hex(Packed(shaded)));
	EXPECT_EQ(Hex(LocalPixel(10, 33)), Hex(Packed(shaded)));
	EXPECT_TRUE(SkinSelected());
}

} // namespace
