/*
 * Keeps a message and a target that can be replaced independently, and joins them only when Invoke
 * sends. Target and Invoke both ask the virtual InvokeTarget, so a subclass's default target
 * applies to both.
 */
#include <app/Handler.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <interface/Invoker.h>

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message)
{
	// Inside a constructor this runs BInvoker's own SetTarget, not a subclass override.
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message)
{
	SetTarget(target);
}

BInvoker::~BInvoker() = default;

status_t
BInvoker::SetMessage(BMessage* message)
{
	// Resetting to the pointer already held would delete the message and leave it dangling.
	if (message != fMessage.get())
		fMessage.reset(message);
	return B_OK;
}

uint32
BInvoker::Command() const
{
	return fMessage != nullptr ? fMessage->what : 0;
}

status_t
BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	if (handler == nullptr && looper == nullptr) {
		fMessenger = BMessenger();
		fHasTarget = false;
		return B_OK;
	}
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	// Set even if the messenger reported an error, so HasTarget does not mean the target is valid.
	fHasTarget = true;
	return result;
}

status_t
BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	fHasTarget = true;
	return B_OK;
}

BHandler*
BInvoker::Target(BLooper** looper) const
{
	return InvokeTarget().Target(looper);
}

status_t
BInvoker::Invoke(BMessage* message)
{
	const BMessage* source = message != nullptr ? message : fMessage.get();
	if (source == nullptr)
		return B_BAD_VALUE;
	BMessage copy(*source);
	return InvokeTarget().SendMessage(&copy);
}
