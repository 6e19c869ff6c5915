// Something that sends a message to a target when it is used: a control, a
// menu item. It owns its message and posts a copy on each Invoke; it does not
// decide when that happens.
#pragma once

#include <memory>

#include <app/Messenger.h>
#include <support/SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	// Takes ownership; null clears the message.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage.get(); }
	uint32 Command() const;

	// A handler (its looper found from it), a looper (with a null handler:
	// the looper's preferred handler) or a messenger.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const { return fMessenger; }
	// Whether a target was ever set, so owners can supply their default.
	bool HasTarget() const { return fHasTarget; }

	// Posts an unchanged copy of message (or of the own message when null)
	// to the target: receivers see exactly the fields the owner put in.
	// B_BAD_VALUE without a message, B_BAD_PORT_ID when the target has gone.
	virtual status_t Invoke(BMessage* message = nullptr);

protected:
	// The messenger Invoke uses; owners without an explicit target override
	// it to give their default (the window, the menu's owner).
	virtual BMessenger InvokeTarget() const { return fMessenger; }

private:
	std::unique_ptr<BMessage> fMessage;
	BMessenger fMessenger;
	bool fHasTarget = false;
};
