// Loops, handlers and messengers across threads. Every test has a reaper.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

#include <app/AppDefs.h>
#include <app/Messenger.h>

#include "LoopTestSupport.h"
#include "common/ThreadState.h"

namespace {

// Ping is the ordinary load. Mark is mostly posted last as a fence: once it is recorded, whatever
// was queued before it has been handled or dropped.
constexpr uint32 kMsgPing = FourCC("ping");
constexpr uint32 kMsgMark = FourCC("mark");

TEST(LooperTest, ManyPostersKeepTheirOrderAndNeverBlock)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("posted", &record);
	looper->Run();

	// 8 senders with 2000 messages each leave 16000 waiting before the loop may dispatch a single
	// one.
	constexpr int32 kSenders = 8;
	constexpr int32 kPerSender = 2000;
	// Holding the looper's lock stops its dispatching; posting must still
	// finish for everyone.
	ASSERT_TRUE(looper->Lock());
	std::vector<std::thread> senders;
	for (int32 sender = 0; sender < kSenders; sender++) {
		senders.emplace_back([looper, sender] {
			// Each thread makes its own messenger, so even numbers go through the looper and odd
			// ones through the messenger, and both ways must feed one ordered queue.
			BMessenger messenger(looper);
			for (int32 i = 0; i < kPerSender; i++) {
				BMessage message(kMsgPing);
				message.AddInt32("sender", sender);
				message.AddInt32("seq", i);
				// Half through the looper, half through a messenger.
				status_t status
				    = i % 2 == 0 ? looper->PostMessage(&message) : messenger.SendMessage(&message);
				EXPECT_EQ(status, B_OK);
			}
		});
	}
	// Joined while the lock is still held: a post that needed the lock, or waited for room in the
	// queue, would hang here.
	for (std::thread& sender : senders)
		sender.join();
	// Nothing recorded yet shows that the lock really kept the loop from dispatching, so the posts
	// above did not finish merely because the loop made room.
	EXPECT_EQ(record.Count(), 0u);
	looper->Unlock();

	ASSERT_TRUE(WaitUntil([&] { return record.Count() == size_t(kSenders) * kPerSender; }));
	std::map<int32, int32> next;
	for (const BMessage& message : record.Copy()) {
		int32 sender = message.GetInt32("sender", -1);
		int32 seq = message.GetInt32("seq", -1);
		// Only the order within one sender is fixed; senders may interleave freely. A new map
		// entry starts at 0, so sender 3 must show 0, 1, 2 and so on. If the messenger's 1
		// overtook the looper's 0, this would stop at the first message.
		ASSERT_EQ(seq, next[sender]) << "sender " << sender;
		next[sender]++;
	}
	// From outside, Quit is called with the lock held and the looper is gone when it returns. The
	// pointer is dead from then on, and nothing writes to the record any more, so the record may
	// go out of scope.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, PostedMessagesAreCopies)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("copies", &record);
	looper->Run();
	{
		BMessage message(kMsgPing);
		message.AddString("text", "first");
		looper->PostMessage(&message);
		// Changes the sender's message after the post, and the block then destroys it. The
		// recorded text can only still be "first" if the queue holds a copy of its own.
		message.ReplaceString("text", "changed after posting");
	}
	ASSERT_TRUE(WaitUntil([&] { return record.Count() == 1; }));
	EXPECT_STREQ(record.Copy()[0].GetString("text"), "first");
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, AMessageForADeletedHandlerIsDropped)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("looper", &record);
	auto* handler = new RecordingHandler("doomed", &record);
	looper->AddHandler(handler);
	BMessenger toHandler(handler);
	looper->Run();

	// Held until the mark is posted, so both pings are still queued when their handler is deleted.
	// Without the lock the loop could deliver them first and the test would prove nothing.
	ASSERT_TRUE(looper->Lock());
	BMessage message(kMsgPing);
	// One ping is addressed by handler pointer and one by messenger, since both ways must notice
	// that the handler has gone. Both are accepted with B_OK; the drop happens later, at dispatch.
	ASSERT_EQ(looper->PostMessage(&message, handler), B_OK);
	ASSERT_EQ(toHandler.SendMessage(kMsgPing), B_OK);
	delete handler;
	// A handler made now must not inherit messages meant for the old one.
	auto* newcomer = new RecordingHandler("newcomer", &record);
	// The allocator may hand the newcomer the address just freed. A queue that told handlers apart
	// by address would then deliver both pings to it, and the count below would be 3 instead of 1.
	looper->AddHandler(newcomer);
	looper->PostMessage(kMsgMark);
	looper->Unlock();

	ASSERT_TRUE(WaitUntil([&] { return record.Has(kMsgMark); }));
	ASSERT_EQ(record.Count(), 1u);
	EXPECT_STREQ(record.Copy()[0].GetString("_handler"), "looper");
	EXPECT_EQ(toHandler.Target(nullptr), nullptr);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// Quit detaches the handlers but does not delete them. The test still owns them and deletes
	// them once no loop can call them.
	delete newcomer;
}

TEST(LooperTest, RoutingPrefersTheNamedHandlerThenThePreferredThenTheLooper)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("looper", &record);
	auto* named = new RecordingHandler("named", &record);
	auto* preferred = new RecordingHandler("preferred", &record);
	auto* stranger = new RecordingHandler("stranger", &record);
	looper->AddHandler(named);
	looper->AddHandler(preferred);
	looper->Run();

	// The order of the cases matters: the third one sets the preferred handler, and the later ones
	// run with it set.
	struct Case {
		const char* label;
		std::function<status_t()> send;
		const char* expected;
	};
	BMessage message(kMsgPing);
	const Case cases[] = {
		{ "post, no preferred", [&] { return looper->PostMessage(&message); }, "looper" },
		{ "post to named", [&] { return looper->PostMessage(&message, named); }, "named" },
		{ "set preferred",
		    [&] {
		        // The loop is already running, so its preferred handler is changed under the lock.
		        looper->Lock();
		        looper->SetPreferredHandler(preferred);
		        looper->Unlock();
		        // An explicit null handler asks for the preferred one, while the call without a
		        // handler argument means the looper itself. The next two cases check that
		        // difference.
		        return looper->PostMessage(&message, nullptr);
		    },
		    "preferred" },
		// A window's focus view is its preferred handler: what the window
		// posts to itself must not end up there.
		{ "post, preferred set", [&] { return looper->PostMessage(&message); }, "looper" },
		{ "post a command, preferred set", [&] { return looper->PostMessage(kMsgPing); },
		    "looper" },
		{ "messenger to handler", [&] { return BMessenger(named).SendMessage(&message); },
		    "named" },
		{ "messenger to looper", [&] { return BMessenger(looper).SendMessage(&message); },
		    "looper" },
		{ "messenger to preferred",
		    [&] { return BMessenger(nullptr, looper).SendMessage(&message); }, "preferred" },
	};
	for (const Case& c : cases) {
		// Waiting for exactly one message more than before makes the last record the one this case
		// sent, so a case cannot be judged by its predecessor's message.
		size_t before = record.Count();
		ASSERT_EQ(c.send(), B_OK) << c.label;
		ASSERT_TRUE(WaitUntil([&] { return record.Count() == before + 1; })) << c.label;
		EXPECT_STREQ(record.Copy().back().GetString("_handler"), c.expected) << c.label;
	}
	// The stranger was never added to this looper, so naming it is refused at the post and nothing
	// is queued.
	EXPECT_EQ(looper->PostMessage(&message, stranger), B_MISMATCHED_VALUES);
	// Starts as B_OK so that the error can only have come from the constructor. A handler that
	// belongs to no looper gives the messenger nowhere to deliver.
	status_t status = B_OK;
	BMessenger invalid(stranger, nullptr, &status);
	EXPECT_EQ(status, B_BAD_HANDLER);
	EXPECT_FALSE(invalid.IsValid());

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	delete named;
	delete preferred;
	delete stranger;
}

// A handler that handles nothing itself.
class PassingHandler : public BHandler {
public:
	using BHandler::BHandler;
};

TEST(LooperTest, UnhandledMessagesGoDownTheNextHandlerChain)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("window", &record);
	auto* parent = new RecordingHandler("parent", &record);
	auto* child = new PassingHandler("child");
	looper->AddHandler(parent);
	looper->AddHandler(child);
	// The child does not override MessageReceived, so the base class passes the message on to the
	// next handler. The recorded name is stamped by whoever received it, here the parent.
	child->SetNextHandler(parent);
	looper->Run();
	BMessage message(kMsgPing);
	looper->PostMessage(&message, child);
	ASSERT_TRUE(WaitUntil([&] { return record.Count() == 1; }));
	EXPECT_STREQ(record.Copy()[0].GetString("_handler"), "parent");
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	delete child;
	delete parent;
}

TEST(LooperTest, MessengersToAQuitLooperAnswerBadPort)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("gone", &record, &deleted);
	looper->Run();
	BMessenger toLooper(looper);
	BMessenger toPreferred(nullptr, looper);
	// Read while the looper still exists; the token is then used for the static lookups after it
	// has been deleted.
	int32 token = looper->Token();
	EXPECT_TRUE(toLooper.IsValid());

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// The flag lives outside the looper, which makes it readable after the destructor has set it.
	// No waiting is needed, because Quit from another thread returns only after the deletion.
	EXPECT_TRUE(deleted);
	for (const BMessenger& messenger : { toLooper, toPreferred }) {
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_EQ(messenger.SendMessage(kMsgPing), B_BAD_PORT_ID);
		EXPECT_FALSE(messenger.LockTarget());
		// A non-null marker that is never dereferenced: finding null afterwards shows that Target
		// wrote the answer and did not leave the argument alone.
		BLooper* target = reinterpret_cast<BLooper*>(1);
		EXPECT_EQ(messenger.Target(&target), nullptr);
		EXPECT_EQ(target, nullptr);
	}
	EXPECT_EQ(BLooper::LooperForToken(token), nullptr);
	EXPECT_EQ(
	    BLooper::PostToToken(token, -1, BMessage(kMsgPing), LooperTarget::kLooper), B_BAD_PORT_ID);
	EXPECT_EQ(BMessenger().SendMessage(kMsgPing), B_BAD_PORT_ID);
}

TEST(LooperTest, LockTargetWithTimeoutTellsTakenFromGone)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("timed lock", &record);
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_EQ(messenger.LockTargetWithTimeout(1000000), B_OK);
	looper->Unlock();
	ASSERT_TRUE(looper->Lock());
	status_t fromOther = B_OK;
	// The lock belongs to a thread, so the attempt must come from another one; this thread would
	// simply get it again. It gives up after 10000 microseconds, which is 10 ms.
	std::thread([&] { fromOther = messenger.LockTargetWithTimeout(10000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT);
	looper->Quit();
	// With the looper gone the answer changes from B_TIMED_OUT to B_BAD_PORT_ID, which lets a
	// caller tell "try again" from "give up".
	EXPECT_EQ(messenger.LockTargetWithTimeout(10000), B_BAD_PORT_ID);
	EXPECT_EQ(BMessenger().LockTargetWithTimeout(10000), B_BAD_PORT_ID);
}

TEST(LooperTest, ALockerFailsSafelyWhenTheLooperGoesWhileWaiting)
{
	struct Locker {
		const char* how;
		std::function<bool(BLooper*)> lock;
	} lockers[] = {
		{ "LockTarget",
		    [](BLooper* looper) {
		        // Made before the wait, as a caller would have it.
		        BMessenger messenger(looper);
		        return messenger.LockTarget();
		    } },
		{ "LockTargetWithTimeout",
		    [](BLooper* looper) {
		        BMessenger messenger(looper);
		        // Ten seconds, far longer than the test should hold the loop, so that the wait is
		        // ended by the looper going and not by the clock.
		        return messenger.LockTargetWithTimeout(10000000) == B_OK;
		    } },
		{ "Lock", [](BLooper* looper) { return looper->Lock(); } },
		{ "LockWithTimeout",
		    [](BLooper* looper) { return looper->LockWithTimeout(10000000) == B_OK; } },
	};
	for (const Locker& locker : lockers) {
		SCOPED_TRACE(locker.how);
		TestReaper reaper;
		Record record;
		std::atomic<bool> deleted { false };
		std::atomic<bool> inside { false };
		std::atomic<bool> release { false };
		auto* looper = new RecordingLooper("dying", &record, &deleted);
		// The loop holds its lock while it dispatches; this message keeps it
		// there until the other thread waits, then quits from inside. Nothing
		// else keeps the looper's port alive meanwhile.
		looper->fHook = [&](BLooper* self, BMessage*) {
			// Set from the loop's own thread during dispatch, so once the test sees it, the lock
			// is known to be taken and the waiter cannot get in first.
			inside = true;
			WaitUntil([&] { return release.load(); });
			self->Quit();
		};
		looper->Run();
		looper->PostMessage(kMsgPing);
		ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));

		// -1 means the call has not returned, 0 that it was refused and 1 that it got the lock.
		// The check for -1 before the release shows the waiter was really waiting.
		std::atomic<int> locked { -1 };
		std::atomic<pid_t> waiterThread { 0 };
		std::thread waiter([&] {
			// Stored before the lock call, so a sleep seen under this id comes after the thread
			// started on its way to the lock. 0 means it has not run yet.
			waiterThread = gettid();
			locked = locker.lock(looper) ? 1 : 0;
		});
		// Asleep after it said who it is: waiting for the lock, so past
		// reading anything of the looper but the port it keeps.
		if (!WaitUntil(
		        [&] { return waiterThread != 0 && ThreadState::Of(waiterThread).Asleep(); })) {
			// Letting the looper go now could delete it under the waiter.
			ADD_FAILURE() << "the waiting thread never slept";
			waiter.detach();
			return;
		}
		EXPECT_EQ(locked, -1);
		release = true;
		waiter.join();
		EXPECT_EQ(locked, 0);
		// Quit from inside only ends the loop after the current message, so the deletion follows
		// later in the loop's thread. It must be over before this pass ends, because the hook
		// refers to the locals of this pass.
		EXPECT_TRUE(WaitUntil([&] { return deleted.load(); }));
	}
}

TEST(LooperTest, LockTargetWithTimeoutGivesUpOnABusyLooperAndNamesAGoneOne)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("busy", &record, &deleted);
	BMessenger messenger(looper);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	status_t busy = B_OK;
	std::thread([&] { busy = messenger.LockTargetWithTimeout(20000); }).join();
	EXPECT_EQ(busy, B_TIMED_OUT);
	looper->Unlock();

	status_t free = B_ERROR;
	std::thread([&] {
		free = messenger.LockTargetWithTimeout(5000000);
		// The thread that took the lock has to give it back itself; ending with it held would
		// leave the looper locked for good.
		if (free == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(free, B_OK);

	// With a timeout of zero the call takes a free lock without waiting. It also gives this thread
	// the lock that Quit needs.
	ASSERT_EQ(messenger.LockTargetWithTimeout(0), B_OK);
	looper->Quit();
	EXPECT_TRUE(deleted);
	EXPECT_EQ(messenger.LockTargetWithTimeout(20000), B_BAD_PORT_ID);
}

TEST(LooperTest, LockIsReentrantAndExcludesOtherThreads)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("locks", &record);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	// Each Lock by the owner adds one, so it takes two Unlocks to let others in: after the first
	// the count is 1 and this thread still holds it.
	EXPECT_EQ(looper->CountLocks(), 2);

	status_t other = B_OK;
	bool otherSeesLocked = true;
	std::thread([&] {
		other = looper->LockWithTimeout(20000);
		// IsLocked answers for the calling thread, not for the looper as a whole, so it is false
		// here although the main thread holds the lock.
		otherSeesLocked = looper->IsLocked();
	}).join();
	EXPECT_EQ(other, B_TIMED_OUT);
	EXPECT_FALSE(otherSeesLocked);

	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	std::thread([&] {
		other = looper->LockWithTimeout(1000000);
		if (other == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(other, B_OK);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, LockLooperFromAnotherThreadStopsDispatching)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> held { false };
	std::atomic<int> dispatchedWhileHeld { 0 };
	auto* looper = new RecordingLooper("busy", &record);
	auto* handler = new RecordingHandler("handler", &record);
	looper->AddHandler(handler);
	// Runs in the loop's thread for every message the looper receives, so any dispatch during a
	// hold is counted.
	looper->fHook = [&](BLooper*, BMessage*) {
		if (held)
			dispatchedWhileHeld++;
	};
	looper->Run();
	std::atomic<bool> stop { false };
	// Posts about every 200 microseconds, so around ten messages can arrive during each 2 ms hold
	// and the loop has something to dispatch if the lock fails to stop it.
	std::thread poster([&] {
		while (!stop) {
			looper->PostMessage(kMsgPing);
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	});
	for (int round = 0; round < 20; round++) {
		std::thread([&] {
			ASSERT_TRUE(handler->LockLooper());
			// Set after taking the lock and cleared before releasing it. The other way round, a
			// rightful dispatch just outside the hold would be counted as an error.
			held = true;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
			held = false;
			handler->UnlockLooper();
		}).join();
	}
	stop = true;
	// The poster uses the looper's pointer, so it has to end before Quit deletes the looper.
	poster.join();
	// On a loaded machine the loop may not have had a turn yet.
	EXPECT_TRUE(WaitUntil([&] { return record.Count() > 0; }));
	EXPECT_EQ(dispatchedWhileHeld, 0);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	delete handler;
}

TEST(LooperTest, QuitFromInsideEndsAfterTheCurrentMessage)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("inside", &record, &deleted);
	std::atomic<bool> aliveAfterQuit { false };
	looper->fHook = [&](BLooper* self, BMessage* message) {
		if (message->what != kMsgMark)
			return;
		// Called in the loop's own thread, Quit returns instead of waiting for the loop to end,
		// since that would be waiting for itself.
		self->Quit();
		// Still alive: the current message is finished first.
		aliveAfterQuit = self->CurrentMessage() == message;
	};
	BMessenger messenger(looper);
	// Held across Run, so the loop cannot dispatch before all three messages are queued.
	ASSERT_TRUE(looper->Lock());
	looper->Run();
	// Queued in one batch behind the quitting message: never dispatched.
	looper->PostMessage(kMsgPing);
	looper->PostMessage(kMsgMark);
	looper->PostMessage(kMsgPing);
	looper->Unlock();
	ASSERT_TRUE(WaitUntil([&] { return deleted.load(); }));
	EXPECT_TRUE(aliveAfterQuit);
	// The first ping and the mark. The mark counts because the looper records a message after its
	// hook, so even the quitting one is finished; the ping behind it is dropped.
	EXPECT_EQ(record.Count(), 2u);
	EXPECT_EQ(messenger.SendMessage(kMsgPing), B_BAD_PORT_ID);
}

TEST(LooperTest, QuitRequestedDecidesWhetherTheLooperQuits)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("asked", &record, &deleted);
	looper->fAgree = false;
	looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	// Queued behind the request, so its arrival shows that the request was answered and the looper
	// went on.
	looper->PostMessage(kMsgMark);
	ASSERT_TRUE(WaitUntil([&] { return record.Has(kMsgMark); }));
	EXPECT_FALSE(deleted);
	looper->fAgree = true;
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return deleted.load(); }));
}

TEST(LooperTest, QuitFromOutsideWaitsForTheLoopEvenWhileItWantsTheLock)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("outside", &record, &deleted);
	looper->Run();
	// Once the first message is handled the loop waits for more.
	looper->PostMessage(kMsgMark);
	ASSERT_TRUE(WaitUntil([&] { return record.Has(kMsgMark); }));
	ASSERT_TRUE(WaitUntilAsleep(looper->Thread()));
	ASSERT_TRUE(looper->Lock());
	// The loop wakes for these and then waits for the lock we hold.
	uint64 runs = ThreadState::Of(looper->Thread()).runs;
	for (int i = 0; i < 100; i++)
		looper->PostMessage(kMsgPing);
	// Has to see the loop run again after the count taken above and then fall asleep; its earlier
	// sleep, waiting for messages, would otherwise pass for waiting on the lock.
	ASSERT_TRUE(WaitUntilAsleepAfter(looper->Thread(), runs));
	// A second, nested lock: Quit has to let go of both, or the loop could never get the lock to
	// finish and Quit would wait forever.
	looper->Lock();
	looper->Quit();
	EXPECT_TRUE(deleted);
}

TEST(LooperTest, QuitOfALooperThatNeverRanDeletesIt)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("idle", &record, &deleted);
	// Nobody will ever dispatch this one; a message left in the queue must not get in the way of
	// the deletion.
	looper->PostMessage(kMsgPing);
	// Without a Run there is no loop to wait for, so Quit deletes the looper directly in this
	// thread.
	looper->Quit();
	EXPECT_TRUE(deleted);
}

TEST(LooperTest, QuitByPostedQuitLoopMessage)
{
	TestReaper reaper;
	Record record;
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper("posted quit", &record, &deleted);
	looper->Run();
	looper->PostMessage(B_QUIT_LOOP);
	EXPECT_TRUE(WaitUntil([&] { return deleted.load(); }));
}

TEST(LooperTest, LooperForThreadFindsTheRunningLooper)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("threaded", &record);
	std::atomic<BLooper*> found { nullptr };
	// The lookup is made in the loop's own thread, where the current thread id is that of the
	// looper. The test's thread runs no loop and must get null for its own id.
	looper->fHook = [&](BLooper*, BMessage*) { found = BLooper::LooperForThread(find_thread()); };
	thread_id thread = looper->Run();
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_NE(thread, find_thread());
	looper->PostMessage(kMsgPing);
	ASSERT_TRUE(WaitUntil([&] { return found.load() != nullptr; }));
	EXPECT_EQ(found.load(), looper);
	EXPECT_EQ(BLooper::LooperForThread(find_thread()), nullptr);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

// A loop with a timer, the way a window pulses.
class TimedLooper : public BLooper {
public:
	TimedLooper()
	    : BLooper("timed")
	{ }

	// B_INFINITE_TIMEOUT stands for no timer set. The test's thread writes this while the loop
	// reads it, hence the atomic.
	std::atomic<bigtime_t> fNext { B_INFINITE_TIMEOUT };
	std::atomic<int> fTimed { 0 };
	std::atomic<int> fDrained { 0 };
	std::atomic<bool> fLockedInHooks { true };

	void Arm(bigtime_t at)
	{
		// The time is stored before the wake-up, so the woken loop reads the new value. Without
		// the wake-up, a loop asleep with no timer would not look again until the next message.
		fNext = at;
		WakeUp();
	}

protected:
	bigtime_t NextTimedEvent() override
	{
		// Once false it stays false, so a single hook call without the lock is still visible at
		// the end.
		fLockedInHooks = fLockedInHooks && IsLocked();
		return fNext;
	}
	void DispatchTimedEvents(bigtime_t now) override
	{
		fLockedInHooks = fLockedInHooks && IsLocked();
		fTimed++;
		// Disarms the timer. The time is already past, so leaving it in place would make it due
		// again in every following turn.
		fNext = B_INFINITE_TIMEOUT;
	}
	void QueueDrained() override
	{
		fLockedInHooks = fLockedInHooks && IsLocked();
		fDrained++;
	}
};

TEST(LooperTest, TimedEventsFireWithoutPostsAndIdleDoesNotSpin)
{
	TestReaper reaper;
	auto* looper = new TimedLooper();
	looper->Run();
	looper->PostMessage(kMsgPing);
	ASSERT_TRUE(WaitUntil([&] { return looper->fDrained > 0; }));
	// Idle: nothing to do, so the loop sleeps instead of turning.
	int drained = looper->fDrained;
	EXPECT_TRUE(StaysFalse([&] { return looper->fDrained != drained; }, 100ms));
	EXPECT_EQ(looper->fTimed, 0);

	// 30000 microseconds, so 30 ms from now. No message is posted while waiting, so only the timer
	// can bring the loop to fire.
	looper->Arm(system_time() + 30000);
	ASSERT_TRUE(WaitUntil([&] { return looper->fTimed == 1; }));
	// A timer still armed would fire again in the next turn.
	drained = looper->fDrained;
	looper->PostMessage(kMsgPing);
	// A higher count shows that the loop has been through another turn since the timer fired,
	// which is when a second firing would have shown.
	ASSERT_TRUE(WaitUntil([&] { return looper->fDrained > drained; }));
	EXPECT_EQ(looper->fTimed, 1);
	EXPECT_TRUE(looper->fLockedInHooks);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

// A timer that, once due, reports the time as its own reading of the clock
// says, the way a window with an injectable clock does; the clock moves on
// while it answers, as it may under load.
class StampingLooper : public TimedLooper {
public:
	std::atomic<bigtime_t> fDue { B_INFINITE_TIMEOUT };
	std::atomic<int> fAsked { 0 };

protected:
	bigtime_t NextTimedEvent() override
	{
		fAsked++;
		// Read once, so that the test for "no timer" and the returned time use the same value even
		// if another thread sets it in between.
		bigtime_t due = fDue;
		if (due == B_INFINITE_TIMEOUT)
			return due;
		bigtime_t now = system_time();
		// Spins until the clock has moved on, so a timer already due is reported later than any
		// time read before this call. With due at 20000 and the clock at 25000 the answer is at
		// least 25001. A loop comparing it with its earlier reading would never find it due.
		while (system_time() == now) { }
		return std::max(due, system_time());
	}
	void DispatchTimedEvents(bigtime_t now) override
	{
		fTimed++;
		fDue = B_INFINITE_TIMEOUT;
	}
};

TEST(LooperTest, ADueTimerStampedLateFiresAtOnce)
{
	TestReaper reaper;
	auto* looper = new StampingLooper();
	looper->Run();
	// Set before the post, since storing it does not wake the loop; the ping does, and the loop
	// then asks and learns of the time 20 ms ahead.
	looper->fDue = system_time() + 20000;
	looper->PostMessage(kMsgPing);
	ASSERT_TRUE(WaitUntil([&] { return looper->fTimed == 1; }));
	// Asked once per turn: for the ping, on waking for the timer, before
	// the next wait, and then no more.
	EXPECT_LE(looper->fAsked, 8);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, HandlersCanBeAddedAndRemoved)
{
	TestReaper reaper;
	Record record;
	auto* looper = new RecordingLooper("handlers", &record);
	// These handlers live on the stack, which works because the looper does not delete its
	// handlers and is quit before they go out of scope.
	RecordingHandler a("a", &record);
	RecordingHandler b("b", &record);
	looper->AddHandler(&a);
	looper->AddHandler(&b);
	looper->SetPreferredHandler(&b);
	// The looper counts as its own first handler: it is at index 0, a at 1 and b at 2, so index 3
	// is past the end and gives null.
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->HandlerAt(2), &b);
	EXPECT_EQ(looper->HandlerAt(3), nullptr);
	EXPECT_TRUE(looper->RemoveHandler(&b));
	EXPECT_EQ(b.Looper(), nullptr);
	// Removing the preferred handler also clears that role, so no message can be routed to a
	// handler that has left.
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	// Removing b twice is refused without harm, and so is removing the looper from itself.
	EXPECT_FALSE(looper->RemoveHandler(&b));
	EXPECT_FALSE(looper->RemoveHandler(looper));
	EXPECT_EQ(BHandler::ForToken(a.Token()), &a);
	looper->Quit();
	// The looper's end leaves its handlers without one.
	EXPECT_EQ(a.Looper(), nullptr);
}

} // namespace
