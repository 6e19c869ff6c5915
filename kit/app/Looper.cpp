#include <algorithm>
#include <pthread.h>
#include <unordered_map>

#include <app/AppDefs.h>
#include <app/Looper.h>
#include <app/LooperPort.h>
#include <app/Message.h>

namespace {

struct LooperEntry {
	BLooper* looper;
	std::shared_ptr<LooperPort> port;
};

struct LooperTable {
	std::mutex lock;
	std::unordered_map<int32, LooperEntry> loopers;
};

LooperTable&
Table()
{
	// Never destroyed: loop threads may still be ending while the process
	// runs its exit handlers.
	static LooperTable* table = new LooperTable;
	return *table;
}

LooperEntry
Lookup(int32 token)
{
	LooperTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	auto found = table.loopers.find(token);
	return found != table.loopers.end() ? found->second : LooperEntry { nullptr, nullptr };
}

} // namespace

BLooper::BLooper(const char* name)
    : BHandler(name)
    , fPort(std::make_shared<LooperPort>())
{
	fPort->Lock();
	_SetLooper(this);
	fHandlers.push_back(this);
	LooperTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	table.loopers[Token()] = LooperEntry { this, fPort };
}

BLooper::~BLooper()
{
	if (fThread.joinable()) {
		if (fThread.get_id() == std::this_thread::get_id())
			fThread.detach();
		else
			_StopFromOutside();
	}
	{
		LooperTable& table = Table();
		std::lock_guard<std::mutex> lock(table.lock);
		table.loopers.erase(Token());
	}
	for (BHandler* handler : fHandlers)
		handler->_SetLooper(nullptr);
	fHandlers.clear();
	// Threads waiting for the lock now fail instead of touching this object.
	fPort->Close();
}

// #pragma mark - The loop

thread_id
BLooper::Run()
{
	if (fRunning)
		return fThreadId;
	fRunning = true;
	std::promise<thread_id> started;
	std::future<thread_id> id = started.get_future();
	fThread = std::thread(&BLooper::_ThreadMain, this, &started);
	thread_id thread = id.get();
	Unlock();
	return thread;
}

void
BLooper::_ThreadMain(std::promise<thread_id>* started)
{
	fThreadId = find_thread();
	// Thread names are at most 15 characters; they help in a debugger.
	std::string name = Name();
	pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
	started->set_value(fThreadId);

	_Loop();
	if (fDeleteOnExit) {
		delete this;
		return;
	}
	fPort->UnlockAll();
}

void
BLooper::_Loop()
{
	Lock();
	bigtime_t next = NextTimedEvent();
	Unlock();
	while (true) {
		// The queue is swapped out, so posting never waits for a dispatch.
		std::vector<LooperPort::Queued> batch = fPort->Wait(next);
		if (!Lock())
			return;
		for (LooperPort::Queued& queued : batch) {
			if (fQuitting)
				break;
			_DispatchOne(queued.message, queued.handlerToken, queued.target);
		}
		if (!fQuitting) {
			// The clock is read after asking: an event due now may be
			// stamped with a clock read inside NextTimedEvent(), and would
			// otherwise look a microsecond early again and again, spinning
			// the loop until two readings happen to agree.
			bigtime_t due = NextTimedEvent();
			bigtime_t now = system_time();
			if (due <= now)
				DispatchTimedEvents(now);
		}
		if (!fQuitting)
			QueueDrained();
		if (fQuitting)
			return;
		next = NextTimedEvent();
		Unlock();
	}
}

BHandler*
BLooper::_Resolve(int32 handlerToken, LooperTarget target)
{
	if (handlerToken >= 0) {
		// Looked up now, not when posted: a deleted handler finds nothing.
		BHandler* handler = BHandler::ForToken(handlerToken);
		return handler != nullptr && handler->Looper() == this ? handler : nullptr;
	}
	if (target == LooperTarget::kPreferredHandler && fPreferredHandler != nullptr)
		return fPreferredHandler;
	return this;
}

void
BLooper::_DispatchOne(BMessage& message, int32 handlerToken, LooperTarget target)
{
	BHandler* handler = _Resolve(handlerToken, target);
	if (handler == nullptr)
		return;
	fCurrentMessage = &message;
	if (message.what == B_QUIT_LOOP)
		Quit();
	else
		DispatchMessage(&message, handler);
	fCurrentMessage = nullptr;
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void
BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

bool
BLooper::QuitRequested()
{
	return true;
}

void
BLooper::Quit()
{
	if (fRunning && find_thread() == fThreadId) {
		// Inside the loop: finish the current message, then end and delete.
		fQuitting = true;
		fDeleteOnExit = true;
		return;
	}
	if (!IsLocked() && !Lock())
		return;
	if (fQuitting) {
		// Another thread is already ending this looper and will delete it.
		fPort->UnlockAll();
		return;
	}
	if (fThread.joinable())
		_StopFromOutside();
	delete this;
}

void
BLooper::_StopFromOutside()
{
	if (!IsLocked())
		Lock();
	fQuitting = true;
	// The loop needs the lock to notice; give it up while waiting for it.
	fPort->UnlockAll();
	fPort->WakeUp();
	fThread.join();
	Lock();
}

void
BLooper::WakeUp()
{
	fPort->WakeUp();
}

// #pragma mark - Posting

status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message, this);
}

status_t
BLooper::PostMessage(BMessage* message)
{
	return PostMessage(message, this);
}

status_t
BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (handler != nullptr && handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	LooperPort::Queued queued { *message, handler != nullptr ? handler->Token() : -1,
		handler == nullptr ? LooperTarget::kPreferredHandler : LooperTarget::kLooper };
	return fPort->Post(std::move(queued));
}

status_t
BLooper::PostToToken(
    int32 looperToken, int32 handlerToken, const BMessage& message, LooperTarget target)
{
	std::shared_ptr<LooperPort> port = _PortForToken(looperToken);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return port->Post(LooperPort::Queued { message, handlerToken, target });
}

std::shared_ptr<LooperPort>
BLooper::_PortForToken(int32 token)
{
	return Lookup(token).port;
}

BLooper*
BLooper::LooperForToken(int32 token)
{
	return Lookup(token).looper;
}

BLooper*
BLooper::LooperForThread(thread_id thread)
{
	LooperTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	for (const auto& [token, entry] : table.loopers) {
		if (entry.looper->Thread() == thread)
			return entry.looper;
	}
	return nullptr;
}

// #pragma mark - Handlers

void
BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() != nullptr)
		return;
	handler->_SetLooper(this);
	fHandlers.push_back(handler);
}

bool
BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (found == fHandlers.end())
		return false;
	fHandlers.erase(found);
	handler->_SetLooper(nullptr);
	if (fPreferredHandler == handler)
		fPreferredHandler = nullptr;
	return true;
}

int32
BLooper::CountHandlers() const
{
	return int32(fHandlers.size());
}

BHandler*
BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fHandlers.size())
		return nullptr;
	return fHandlers[index];
}

// #pragma mark - Locking

bool
BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	// The looper may be deleted while this thread waits; its copy of the
	// port outlives the wait and then reports the port closed.
	std::shared_ptr<LooperPort> port = fPort;
	return port->Lock(timeout);
}

void
BLooper::Unlock()
{
	fPort->Unlock();
}

bool
BLooper::IsLocked() const
{
	return fPort->IsLockedByCaller();
}

int32
BLooper::CountLocks() const
{
	return fPort->CountLocks();
}
