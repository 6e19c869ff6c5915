// Eight threads post to loopers that open and close at random. A post to a
// looper that has closed must fail (B_BAD_PORT_ID through its messenger); a
// post a live looper accepted must be delivered, counted at the looper.
// "Live" is settled per post: a poster announces itself before it looks at
// the closing flag, and the closer waits for announced posts and their
// deliveries before it quits the looper. The run ends on what it has seen
// (enough closes, a refused post to a closed looper), not on a post count,
// so a busy machine makes it longer, never weaker.
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <support/OS.h>

#include "common/Headless.h"

namespace {

constexpr uint32 kPing = FourCC("ping");
constexpr int32 kThreads = 8;
constexpr int32 kPostsPerThread = 10000;
constexpr int32 kSlots = 6;
constexpr int32 kMinClosed = 12;

// One looper's life, kept after the looper is gone.
struct Life {
	BMessenger messenger;
	BLooper* looper = nullptr;
	std::atomic<int32> posting { 0 };
	std::atomic<bool> closing { false };
	std::atomic<bool> closed { false };
	std::atomic<int64> acceptedLive { 0 };
	std::atomic<int64> deliveredLive { 0 };
	std::atomic<int64> acceptedAfterClose { 0 };
	std::atomic<int64> refusedLive { 0 };
};

class CountingLooper : public BLooper {
public:
	explicit CountingLooper(Life* life)
	    : BLooper("counting")
	    , fLife(life)
	{ }

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kPing)
			return BLooper::MessageReceived(message);
		if (message->GetBool("live", false))
			fLife->deliveredLive++;
	}

private:
	Life* fLife;
};

std::shared_ptr<Life>
Open()
{
	auto life = std::make_shared<Life>();
	CountingLooper* looper = new CountingLooper(life.get());
	life->looper = looper;
	life->messenger = BMessenger(nullptr, looper);
	looper->Run();
	return life;
}

// Quits the looper once everything a live poster handed it has arrived.
bool
Close(Life* life)
{
	life->closing = true;
	bool drained = WaitUntil([&] { return life->posting.load() == 0; })
	    && WaitUntil([&] { return life->deliveredLive.load() == life->acceptedLive.load(); });
	if (life->looper->Lock())
		life->looper->Quit();
	life->closed = true;
	return drained;
}

class Lives {
public:
	Lives()
	{
		for (int32 i = 0; i < kSlots; i++)
			fSlots.push_back(Open());
	}

	// Mostly an open looper, sometimes one that has closed.
	std::shared_ptr<Life> Pick(std::mt19937& random)
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fClosed.empty() && random() % 5 == 0)
			return fClosed[random() % fClosed.size()];
		return fSlots[random() % fSlots.size()];
	}

	// Takes one slot's looper out, for the caller to close.
	std::shared_ptr<Life> Replace(std::mt19937& random)
	{
		std::shared_ptr<Life> next = Open();
		std::lock_guard<std::mutex> guard(fLock);
		std::shared_ptr<Life>& slot = fSlots[random() % fSlots.size()];
		std::shared_ptr<Life> old = slot;
		slot = next;
		fClosed.push_back(old);
		return old;
	}

	std::vector<std::shared_ptr<Life>> All()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<std::shared_ptr<Life>> all = fSlots;
		all.insert(all.end(), fClosed.begin(), fClosed.end());
		return all;
	}

	int32 ClosedCount()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return int32(fClosed.size());
	}

private:
	std::mutex fLock;
	std::vector<std::shared_ptr<Life>> fSlots;
	std::vector<std::shared_ptr<Life>> fClosed;
};

void
PostOnce(Life* life, std::atomic<int64>* refusedAfterClose)
{
	life->posting++;
	bool wasClosed = life->closed.load();
	bool live = !life->closing.load();
	BMessage message(kPing);
	message.AddBool("live", live);
	status_t status = life->messenger.SendMessage(&message);
	if (live && status == B_OK)
		life->acceptedLive++;
	else if (live)
		life->refusedLive++;
	if (wasClosed && status == B_OK)
		life->acceptedAfterClose++;
	if (wasClosed && status == B_BAD_PORT_ID)
		(*refusedAfterClose)++;
	life->posting--;
}

TEST(PostStressTest, PostsToClosedLoopersFailAndNoneToALiveOneIsLost)
{
	TestReaper reaper(120, "the post stress test");
	Lives lives;
	std::atomic<bool> posting { true };
	std::atomic<int64> refusedAfterClose { 0 };
	std::atomic<int32> undrained { 0 };

	std::thread closer([&] {
		std::mt19937 random(7);
		while (posting.load()) {
			std::shared_ptr<Life> old = lives.Replace(random);
			if (!Close(old.get()))
				undrained++;
			snooze(bigtime_t(random() % 500));
		}
	});
	auto seenEnough
	    = [&] { return lives.ClosedCount() >= kMinClosed && refusedAfterClose.load() > 0; };
	std::atomic<int64> posts { 0 };
	std::vector<std::thread> posters;
	for (int32 t = 0; t < kThreads; t++) {
		posters.emplace_back([&, t] {
			std::mt19937 random(100 + t);
			for (int32 i = 0; i < kPostsPerThread || !seenEnough(); i++) {
				PostOnce(lives.Pick(random).get(), &refusedAfterClose);
				posts++;
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	posting = false;
	closer.join();

	int64 accepted = 0;
	int64 afterClose = 0;
	int64 refusedLive = 0;
	for (const std::shared_ptr<Life>& life : lives.All()) {
		if (!life->closed && !Close(life.get()))
			undrained++;
		accepted += life->acceptedLive;
		afterClose += life->acceptedAfterClose;
		refusedLive += life->refusedLive;
		EXPECT_EQ(life->deliveredLive.load(), life->acceptedLive.load());
	}
	std::printf("post stress: %d posts, %lld delivered to live loopers, %lld refused after "
	            "close, %d loopers closed\n",
	    int32(posts.load()), (long long)accepted, (long long)refusedAfterClose.load(),
	    lives.ClosedCount());
	EXPECT_EQ(undrained.load(), 0) << "accepted posts were never delivered";
	EXPECT_EQ(afterClose, 0) << "posts to closed loopers were accepted";
	EXPECT_EQ(refusedLive, 0) << "posts to live loopers were refused";
	EXPECT_GT(refusedAfterClose.load(), 0);
	EXPECT_GE(lives.ClosedCount(), kMinClosed);
}

} // namespace
