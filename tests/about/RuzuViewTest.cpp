// The mascot: its start, the pulse diagnostics and mood changes driven by
// the C library's generator, pulses on and off, and what it draws.
#include "about/RuzuView.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include <interface/Bitmap.h>

#include "icon/PeopleZemViewTestSupport.h"

using namespace colour_test;

namespace {

// The first seed whose first number gives the wanted wait.
unsigned
SeedForFirstWait(int32 wait)
{
	for (unsigned seed = 1; seed < 100000; seed++) {
		srand(seed);
		if (rand() % RuzuView::kLongestWait + 1 == wait)
			return seed;
	}
	return 0;
}

struct Draws {
	int32 wait;
	int32 mood;
};

// What the view draws from the generator: the wait first, then the mood.
Draws
NextDraws()
{
	Draws draws;
	draws.wait = rand() % RuzuView::kLongestWait + 1;
	draws.mood = rand() % RuzuView::kMoodCount;
	return draws;
}

std::string
PulseLines(int32 from, int32 to, int32 wait)
{
	std::ostringstream lines;
	for (int32 count = from; count <= to; count++)
		lines << "pulse: " << count << " and next " << wait << "\n";
	return lines.str();
}

class RuzuViewTest : public ColourFixture {
protected:
	// Seeds the generator and makes the view; replaying the seed tells the
	// test the view's first and second draws, and leaves the generator
	// where the view left it.
	std::unique_ptr<RuzuView> Make(unsigned seed)
	{
		srand(seed);
		auto view = std::make_unique<RuzuView>();
		srand(seed);
		fFirst = NextDraws();
		fNext = NextDraws();
		srand(seed);
		NextDraws();
		return view;
	}

	Draws fFirst {};
	Draws fNext {};
};

TEST_F(RuzuViewTest, ItStartsHiddenWithoutPulsesInARandomMood)
{
	std::unique_ptr<RuzuView> view = Make(12345);
	EXPECT_EQ(view->Frame(), BRect(10, 10, 182, 42));
	EXPECT_STREQ(view->Name(), "RuzuView");
	EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW));
	EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_NONE));
	EXPECT_FALSE(view->IsVisible());
	EXPECT_EQ(view->PulseCount(), 0);
	EXPECT_EQ(view->ChangeCount(), fFirst.wait);
	EXPECT_EQ(view->Mood(), fFirst.mood);
	EXPECT_STREQ(view->Caption(), fPrefs->LoadRuzuString(fFirst.mood));
}

TEST_F(RuzuViewTest, TheMoodChangesWhenThePulsesReachTheWait)
{
	for (int32 wait : { 1, 4, 7 }) {
		unsigned seed = SeedForFirstWait(wait);
		ASSERT_NE(seed, 0u);
		std::unique_ptr<RuzuView> view = Make(seed);
		const Draws& next = fNext;
		testing::internal::CaptureStdout();
		for (int32 pulse = 1; pulse < wait; pulse++)
			view->Pulse();
		std::string before = testing::internal::GetCapturedStdout();
		EXPECT_EQ(before, PulseLines(1, wait - 1, wait)) << "wait " << wait;
		EXPECT_EQ(view->Mood(), fFirst.mood) << "wait " << wait;
		EXPECT_EQ(view->PulseCount(), wait - 1);

		testing::internal::CaptureStdout();
		view->Pulse();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), PulseLines(wait, wait, wait))
		    << "the line carries the old wait, wait " << wait;
		EXPECT_EQ(view->PulseCount(), 0);
		EXPECT_EQ(view->ChangeCount(), next.wait);
		EXPECT_EQ(view->Mood(), next.mood);
		EXPECT_STREQ(view->Caption(), fPrefs->LoadRuzuString(next.mood));
	}
}

TEST_F(RuzuViewTest, VisibilityTurnsPulsesOnAndOffAndTheCountResumes)
{
	unsigned seed = SeedForFirstWait(7);
	ASSERT_NE(seed, 0u);
	srand(seed);
	auto* view = new RuzuView();
	// The window's thread reads the clock until the fixture has closed the
	// window, after this body has returned.
	auto now = std::make_shared<std::atomic<bigtime_t>>(1000000);
	CountingWindow* window = MakeWindow<CountingWindow>(BRect(100, 100, 349, 151));
	window->SetClock([now] { return now->load(); });
	window->AddChild(view);
	window->Show();
	Settle(window);

	auto pulses = [&](int32 count) {
		testing::internal::CaptureStdout();
		for (int32 i = 0; i < count; i++) {
			*now += 500000;
			window->ClockChanged();
			Settle(window);
		}
		return testing::internal::GetCapturedStdout();
	};
	auto locked = [&](auto call) {
		window->Lock();
		call();
		window->Unlock();
	};

	EXPECT_EQ(pulses(2), "") << "pulses before Visibility(true)";
	locked([&] { view->Visibility(true); });
	EXPECT_TRUE(view->IsVisible());
	EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
	EXPECT_EQ(pulses(3), PulseLines(1, 3, 7));

	locked([&] {
		view->SetFlags(view->Flags() | B_NAVIGABLE);
		view->Visibility(false);
	});
	EXPECT_FALSE(view->IsVisible());
	EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW)) << "off keeps only B_WILL_DRAW";
	EXPECT_EQ(pulses(3), "");

	locked([&] { view->Visibility(true); });
	EXPECT_EQ(pulses(2), PulseLines(4, 5, 7));
}

TEST_F(RuzuViewTest, ItDrawsThePictureAtTheCornerAndTheCaptionBesideIt)
{
	auto* view = new RuzuView();
	CountingWindow* window = MakeWindow<CountingWindow>(BRect(100, 100, 349, 151));
	window->AddChild(view);
	window->Show();
	Settle(window);

	window->Lock();
	int32 mood = view->Mood();
	window->Unlock();
	std::unique_ptr<BBitmap> picture(fPrefs->LoadRuzuBitmap(mood));
	ASSERT_NE(picture, nullptr);
	const uint8* bits = static_cast<const uint8*>(picture->Bits());
	int32 compared = 0;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 32; x++) {
			uint8 index = bits[y * picture->BytesPerRow() + x];
			if (index == B_TRANSPARENT_MAGIC_CMAP8)
				continue;
			ASSERT_EQ(Hex(Pixel(window, 10 + x, 10 + y)), Hex(Packed(PaletteColour(index))))
			    << "picture pixel " << x << "," << y;
			compared++;
		}
	}
	EXPECT_GT(compared, 0);

	// The caption's ink lies right of x = 40 and around the baseline at 18.
	uint32 background = Pixel(window, 10 + 171, 10 + 31);
	int32 ink = 0;
	int32 inkLeftOfCaption = 0;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 32; x < 172; x++) {
			if (Pixel(window, 10 + x, 10 + y) == background)
				continue;
			(x < 40 ? inkLeftOfCaption : ink)++;
		}
	}
	EXPECT_GT(ink, 0);
	EXPECT_EQ(inkLeftOfCaption, 0);
}

} // namespace
