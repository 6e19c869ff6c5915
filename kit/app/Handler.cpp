#include <mutex>
#include <unordered_map>

#include <app/Handler.h>
#include <app/Looper.h>

namespace {

// Tokens are never reused, so a stale token finds nothing rather than a
// newer handler.
struct HandlerTable {
	std::mutex lock;
	std::unordered_map<int32, BHandler*> handlers;
	int32 nextToken = 1;
};

HandlerTable&
Table()
{
	// Never destroyed: loop threads may still be ending while the process
	// runs its exit handlers.
	static HandlerTable* table = new HandlerTable;
	return *table;
}

} // namespace

BHandler::BHandler(const char* name)
    : fName(name != nullptr ? name : "")
{
	HandlerTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	fToken = table.nextToken++;
	table.handlers[fToken] = this;
}

BHandler::~BHandler()
{
	BLooper* looper = fLooper.load();
	if (looper != nullptr && static_cast<BHandler*>(looper) != this)
		looper->RemoveHandler(this);
	HandlerTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	table.handlers.erase(fToken);
}

void
BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != nullptr)
		fNextHandler->MessageReceived(message);
}

bool
BHandler::LockLooper()
{
	BLooper* looper = fLooper.load();
	if (looper == nullptr || !looper->Lock())
		return false;
	// The handler may have moved to another looper while we waited.
	if (fLooper.load() != looper) {
		looper->Unlock();
		return false;
	}
	return true;
}

void
BHandler::UnlockLooper()
{
	BLooper* looper = fLooper.load();
	if (looper != nullptr)
		looper->Unlock();
}

BHandler*
BHandler::ForToken(int32 token)
{
	HandlerTable& table = Table();
	std::lock_guard<std::mutex> lock(table.lock);
	auto found = table.handlers.find(token);
	return found != table.handlers.end() ? found->second : nullptr;
}
