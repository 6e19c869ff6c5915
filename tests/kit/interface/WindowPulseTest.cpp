// Pulses with the window's injectable clock: one every pulse rate while
// some view asks for them, none and no timer otherwise.
#include <atomic>

#include "WindowTestViews.h"

namespace {

// Drives a window's pulses from a clock the test owns, so no result depends on how fast the
// machine runs. The fixture gives the window a function that reads fNow. Advance moves fNow on,
// tells the window, waits for its loop to go round and reads the view's pulse count under the
// window's lock. PulseWindow makes NextTimedEvent callable from the tests, which TimerArmed uses
// to see whether the window waits for a time at all.
class PulseWindow : public BWindow {
public:
	PulseWindow()
	    : BWindow(BRect(0, 0, 99, 99), "pulse", B_TITLED_WINDOW, 0)
	{ }
	using BWindow::NextTimedEvent;
};

class WindowPulseTest : public HeadlessWindowTest {
protected:
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		fWindow = MakeWindow<PulseWindow>();
		// Set before Show, and read through an atomic because the window's thread may call this
		// while the test moves the time on.
		fWindow->SetClock([this] { return fNow.load(); });
		fView = new LogView(BRect(0, 0, 9, 9), "pulser", nullptr, B_WILL_DRAW | B_PULSE_NEEDED);
		fWindow->AddChild(fView);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	int32 Advance(bigtime_t by)
	{
		fNow += by;
		// Changing fNow wakes nobody, so the window has to be told; the flush then lets a pulse
		// that is due arrive before it is counted.
		fWindow->ClockChanged();
		EXPECT_EQ(headless::Flush(fWindow), B_OK);
		fWindow->Lock();
		int32 pulses = fView->fPulses;
		fWindow->Unlock();
		return pulses;
	}

	void SetFlags(uint32 flags)
	{
		fWindow->Lock();
		fView->SetFlags(flags);
		fWindow->Unlock();
	}

	bool TimerArmed()
	{
		fWindow->Lock();
		bool armed = fWindow->NextTimedEvent() != B_INFINITE_TIMEOUT;
		fWindow->Unlock();
		return armed;
	}

	std::atomic<bigtime_t> fNow { 1000000 };
	PulseWindow* fWindow = nullptr;
	LogView* fView = nullptr;
};

TEST_F(WindowPulseTest, DefaultRateIsHalfASecond)
{
	fWindow->Lock();
	EXPECT_EQ(fWindow->PulseRate(), 500000);
	fWindow->Unlock();
}

TEST_F(WindowPulseTest, OnePulsePerRateWithoutCatchingUp)
{
	// The counts are running totals, not pulses per step. The stall runs from 1000000 to 4000000
	// us and adds one pulse; the next comes a full period later, at 4500000.
	struct Step {
		bigtime_t advance;
		int32 pulses;
	} steps[] = {
		{ 499999, 0 },
		{ 1, 1 },
		{ 250000, 1 },
		{ 250000, 2 },
		// A long stall gives one pulse, not a burst.
		{ 3000000, 3 },
		{ 499999, 3 },
		{ 1, 4 },
	};
	bigtime_t elapsed = 0;
	for (const Step& step : steps) {
		elapsed += step.advance;
		EXPECT_EQ(Advance(step.advance), step.pulses) << "after " << elapsed << " us";
	}
}

TEST_F(WindowPulseTest, NoPulsesAndNoTimerWithoutTheFlag)
{
	EXPECT_TRUE(TimerArmed());
	SetFlags(B_WILL_DRAW);
	EXPECT_FALSE(TimerArmed());
	EXPECT_EQ(Advance(5000000), 0);

	// Turned on again, the count starts a fresh period.
	SetFlags(B_WILL_DRAW | B_PULSE_NEEDED);
	EXPECT_TRUE(TimerArmed());
	EXPECT_EQ(Advance(499999), 0);
	EXPECT_EQ(Advance(1), 1);
}

TEST_F(WindowPulseTest, RemovingThePulsingViewStopsTheTimer)
{
	fWindow->Lock();
	// Taken out but not deleted, so the same view can be added again below.
	fView->RemoveSelf();
	fWindow->Unlock();
	EXPECT_FALSE(TimerArmed());
	fWindow->Lock();
	fWindow->AddChild(fView);
	fWindow->Unlock();
	EXPECT_TRUE(TimerArmed());
	EXPECT_EQ(Advance(500000), 1);
}

TEST_F(WindowPulseTest, PulseRateCanChange)
{
	fWindow->Lock();
	fWindow->SetPulseRate(100000);
	fWindow->Unlock();
	EXPECT_EQ(Advance(100000), 1);
	EXPECT_EQ(Advance(100000), 2);
}

TEST_F(WindowPulseTest, AWindowWithoutPulsingViewsWaitsForever)
{
	PulseWindow* quiet = MakeWindow<PulseWindow>();
	quiet->AddChild(new LogView(BRect(0, 0, 9, 9), "still", nullptr));
	EXPECT_EQ(quiet->NextTimedEvent(), B_INFINITE_TIMEOUT);
	quiet->Show();
}

} // namespace
