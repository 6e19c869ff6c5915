// An object that receives messages in its looper's thread. Every handler has
// a token in a process-wide table, so a message or messenger aimed at a
// handler that has since been deleted finds nothing instead of freed memory.
#pragma once

#include <atomic>
#include <string>

#include <support/SupportDefs.h>

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper.load(); }
	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name) { fName = name != nullptr ? name : ""; }

	// The handler that gets what this one does not handle (a view's parent,
	// for instance); null ends the chain at the looper.
	BHandler* NextHandler() const { return fNextHandler; }
	virtual void SetNextHandler(BHandler* handler) { fNextHandler = handler; }

	bool LockLooper();
	void UnlockLooper();

	int32 Token() const { return fToken; }
	// The live handler with this token, or null. Only safe to use while the
	// handler's looper is locked by the caller or from the looper's thread.
	static BHandler* ForToken(int32 token);

private:
	friend class BLooper;
	void _SetLooper(BLooper* looper) { fLooper = looper; }

	std::string fName;
	std::atomic<BLooper*> fLooper { nullptr };
	BHandler* fNextHandler = nullptr;
	int32 fToken;
};
