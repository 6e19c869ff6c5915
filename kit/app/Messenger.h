// A safe address of a handler in a looper: tokens, not pointers, so a
// messenger to a looper that has gone answers B_BAD_PORT_ID.
#pragma once

#include <app/LooperTarget.h>
#include <support/SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger() = default;
	// A messenger to the handler in its looper, or to the looper itself
	// (handler null, looper given) or the looper's preferred handler.
	explicit BMessenger(
	    const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);

	bool IsValid() const;
	bool IsTargetLocal() const { return true; }
	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;
	// Resolves to live objects; only meaningful while the target cannot quit.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	// B_TIMED_OUT when the target stayed busy that long, B_BAD_PORT_ID once
	// it has gone.
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	int32 LooperToken() const { return fLooperToken; }
	int32 HandlerToken() const { return fHandlerToken; }
	bool UsesPreferredTarget() const { return fTarget == LooperTarget::kPreferredHandler; }

	bool operator==(const BMessenger& o) const
	{
		return fLooperToken == o.fLooperToken && fHandlerToken == o.fHandlerToken
		    && fTarget == o.fTarget;
	}
	bool operator!=(const BMessenger& o) const { return !(*this == o); }

private:
	friend class BMessage;
	friend class BLooper;
	BMessenger(int32 looperToken, int32 handlerToken, LooperTarget target)
	    : fLooperToken(looperToken)
	    , fHandlerToken(handlerToken)
	    , fTarget(target)
	{ }

	int32 fLooperToken = -1;
	int32 fHandlerToken = -1;
	LooperTarget fTarget = LooperTarget::kLooper;
};
