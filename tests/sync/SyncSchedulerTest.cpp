// The running program's sync schedule: once at start, once a short while
// after the folder changes however many changes come in that while, again
// after the period, one at a time on the scheduler's thread, and the last
// outcome kept for the windows.
#include "sync/SyncScheduler.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "common/ScratchFolder.h"
#include "common/TestReaper.h"
#include "common/Wait.h"

namespace {

class SyncSchedulerTest : public ::testing::Test {
protected:
	std::unique_ptr<SyncScheduler> Make(std::chrono::milliseconds debounce,
	    std::chrono::milliseconds period = std::chrono::hours(1))
	{
		return std::make_unique<SyncScheduler>(
		    [this](SyncSummary* summary, std::string* problem) {
			    EXPECT_NE(std::this_thread::get_id(), fTestThread);
			    fLastStart = std::chrono::steady_clock::now().time_since_epoch().count();
			    int run = ++fRuns;
			    summary->sent = run;
			    *problem = fFailing ? "the server answered 500" : "";
			    return !fFailing;
		    },
		    [this](const SyncScheduler::Status& status) { fHeard = status.runs; }, fFolder.Path(),
		    debounce, period);
	}

	TestReaper fReaper { 60 };
	ScratchFolder fFolder;
	std::thread::id fTestThread = std::this_thread::get_id();
	std::atomic<int> fRuns { 0 };
	std::atomic<int> fHeard { 0 };
	std::atomic<bool> fFailing { false };
	// steady_clock ticks when the last sync began.
	std::atomic<int64_t> fLastStart { 0 };
};

TEST_F(SyncSchedulerTest, SyncsAtStartAndOnceAfterABurstOfChanges)
{
	auto scheduler = Make(std::chrono::milliseconds(300));
	ASSERT_TRUE(scheduler->Start());
	ASSERT_TRUE(WaitUntil([&] { return fHeard == 1; }));
	for (int at = 0; at < 5; at++)
		std::ofstream(fFolder / ("f" + std::to_string(at))) << "x";
	ASSERT_TRUE(WaitUntil([&] { return fHeard == 2; }));
	EXPECT_TRUE(StaysFalse([&] { return fRuns > 2; }, std::chrono::milliseconds(600)));
	SyncScheduler::Status status = scheduler->CurrentStatus();
	EXPECT_EQ(status.runs, 2);
	EXPECT_EQ(status.summary.sent, 2);
	EXPECT_NE(status.lastSynced, 0);
	EXPECT_TRUE(status.error.empty());
}

TEST_F(SyncSchedulerTest, ARequestWaitsForTheDebounceAndTheErrorIsKept)
{
	auto scheduler = Make(std::chrono::milliseconds(100));
	ASSERT_TRUE(scheduler->Start());
	ASSERT_TRUE(WaitUntil([&] { return fHeard == 1; }));
	time_t synced = scheduler->CurrentStatus().lastSynced;
	fFailing = true;
	scheduler->Request();
	auto requested = std::chrono::steady_clock::now();
	scheduler->Request();
	ASSERT_TRUE(WaitUntil([&] { return fHeard == 2; }));
	// Never before the debounce is over, counted from the last request.
	std::chrono::steady_clock::time_point started { std::chrono::steady_clock::duration(
		fLastStart.load()) };
	EXPECT_GE(started - requested, std::chrono::milliseconds(100));
	SyncScheduler::Status status = scheduler->CurrentStatus();
	EXPECT_EQ(status.error, "the server answered 500");
	EXPECT_EQ(status.lastSynced, synced);
}

TEST_F(SyncSchedulerTest, SyncsAgainAfterThePeriod)
{
	auto scheduler = Make(std::chrono::seconds(10), std::chrono::milliseconds(200));
	ASSERT_TRUE(scheduler->Start());
	ASSERT_TRUE(WaitUntil([&] { return fHeard >= 3; }));
}

TEST_F(SyncSchedulerTest, GoingAwayWaitsForASyncUnderWay)
{
	std::atomic<bool> inside { false };
	std::atomic<bool> release { false };
	std::atomic<bool> finished { false };
	auto scheduler = std::make_unique<SyncScheduler>(
	    [&](SyncSummary*, std::string*) {
		    inside = true;
		    // Held until the test lets it go, so going away meets it under way.
		    WaitUntil([&] { return release.load(); });
		    finished = true;
		    return true;
	    },
	    [](const SyncScheduler::Status&) {}, fFolder.Path());
	ASSERT_TRUE(scheduler->Start());
	ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
	std::atomic<bool> gone { false };
	std::thread goingAway([&] {
		scheduler.reset();
		gone = true;
	});
	EXPECT_TRUE(StaysFalse([&] { return gone.load(); }, std::chrono::milliseconds(200)))
	    << "went away while a sync was under way";
	release = true;
	goingAway.join();
	EXPECT_TRUE(finished);
}

} // namespace
