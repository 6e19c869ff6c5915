/*
 * Addresses a handler through the tokens of its looper and itself, looking them up anew on each
 * use instead of keeping pointers. The constructor picks the tokens, SendMessage posts through
 * them, Target resolves them to objects, and the locking calls go through the looper's port.
 */
#include <app/Handler.h>
#include <app/Looper.h>
#include <app/LooperPort.h>
#include <app/Message.h>
#include <app/Messenger.h>

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		BLooper* owner = handler->Looper();
		// On either error the tokens keep their default of -1.
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fLooperToken = owner->Token();
			fHandlerToken = handler->Token();
		}
	} else if (looper != nullptr) {
		// With a looper alone fHandlerToken stays -1, and fTarget selects the handler instead.
		fLooperToken = looper->Token();
		fTarget = LooperTarget::kPreferredHandler;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

bool
BMessenger::IsValid() const
{
	std::shared_ptr<LooperPort> port = BLooper::_PortForToken(fLooperToken);
	return port != nullptr && !port->IsClosed();
}

status_t
BMessenger::SendMessage(uint32 command) const
{
	BMessage message(command);
	return SendMessage(&message);
}

status_t
BMessenger::SendMessage(BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return BLooper::PostToToken(fLooperToken, fHandlerToken, *message, fTarget);
}

BHandler*
BMessenger::Target(BLooper** looper) const
{
	BLooper* target = BLooper::LooperForToken(fLooperToken);
	if (looper != nullptr)
		*looper = target;
	// The looper is already stored, so a null result with a looper set can simply mean the
	// preferred handler.
	if (target == nullptr || UsesPreferredTarget())
		return nullptr;
	BHandler* handler = BHandler::ForToken(fHandlerToken);
	// The handler may have moved to another looper since the messenger was made.
	return handler != nullptr && handler->Looper() == target ? handler : nullptr;
}

bool
BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	// The port outlives the looper, so waiting on it is safe even if the
	// looper is deleted meanwhile; the lock then fails.
	std::shared_ptr<LooperPort> port = BLooper::_PortForToken(fLooperToken);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	status_t status = port->Lock(timeout);
	if (status != B_OK)
		return status;
	// The port can close during the wait, so it is tested again under the lock. On B_OK the lock
	// stays held for the caller to release.
	if (port->IsClosed()) {
		port->Unlock();
		return B_BAD_PORT_ID;
	}
	return B_OK;
}
