// A message loop in a thread of its own. Posting appends to a locked queue
// and wakes the loop; it never blocks. The lock is re-entrant and can be
// taken from any thread; the loop holds it while it dispatches.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <app/Handler.h>
#include <app/LooperTarget.h>
#include <support/OS.h>

class BMessage;
class BMessenger;
class LooperPort;

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr);
	~BLooper() override;

	// Starts the loop's thread; the looper is locked by the caller during
	// construction and Run unlocks it, as the platform does.
	virtual thread_id Run();
	// Ends the loop and deletes the looper. From the looper's own thread it
	// takes effect after the current message; from another thread the caller
	// must hold the lock and Quit waits until the loop has ended.
	virtual void Quit();
	virtual bool QuitRequested();

	// The message is copied; the caller keeps ownership of its object.
	// Without a handler argument it is for the looper itself, whichever
	// handler is preferred at the moment (a window's focus view); with a
	// null handler it is for the preferred handler, as the platform has it.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;
	// The message being dispatched, or null outside a dispatch.
	BMessage* CurrentMessage() const { return fCurrentMessage; }

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;

	BHandler* PreferredHandler() const { return fPreferredHandler; }
	void SetPreferredHandler(BHandler* handler) { fPreferredHandler = handler; }

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	bool IsLocked() const;
	int32 CountLocks() const;

	thread_id Thread() const { return fThreadId; }
	bool IsRunning() const { return fRunning; }

	// Live lookup through the looper table: null once the looper is gone.
	static BLooper* LooperForToken(int32 token);
	static BLooper* LooperForThread(thread_id thread);

	// Posts to a looper known only by its token: B_BAD_PORT_ID once it is gone.
	static status_t PostToToken(
	    int32 looperToken, int32 handlerToken, const BMessage& message, LooperTarget target);

protected:
	// Hooks for loops that also wait for time (a window's pulse): the next
	// absolute wake-up on the system_time() clock, or B_INFINITE_TIMEOUT.
	virtual bigtime_t NextTimedEvent() { return B_INFINITE_TIMEOUT; }
	// Called in the loop's thread, locked, once NextTimedEvent() has passed.
	virtual void DispatchTimedEvents(bigtime_t now) { }
	// Called in the loop's thread, locked, after each batch of messages, so
	// that a window draws once per turn of its loop.
	virtual void QueueDrained() { }
	// Wakes the loop so that it asks NextTimedEvent() again.
	void WakeUp();

private:
	friend class BApplication;
	friend class BMessenger;

	void _ThreadMain(std::promise<thread_id>* started);
	// Runs the loop in the calling thread; returns holding the lock once
	// the looper quits.
	void _Loop();
	void _DispatchOne(BMessage& message, int32 handlerToken, LooperTarget target);
	BHandler* _Resolve(int32 handlerToken, LooperTarget target);
	void _StopFromOutside();
	static std::shared_ptr<LooperPort> _PortForToken(int32 token);

	std::shared_ptr<LooperPort> fPort;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferredHandler = nullptr;
	BMessage* fCurrentMessage = nullptr;
	std::thread fThread;
	std::atomic<thread_id> fThreadId { 0 };
	std::atomic<bool> fRunning { false };
	// Both guarded by the looper lock.
	bool fQuitting = false;
	bool fDeleteOnExit = false;
};
