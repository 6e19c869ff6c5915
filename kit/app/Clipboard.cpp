/*
 * Keeps a message in step with text held by an installed system object or, when that is missing or
 * fails, by a string in this process. The outermost Lock pulls the text in, the caller edits the
 * message from Data, and Commit pushes its text out. Uncommitted edits survive Unlock until a
 * refresh finds different text or Revert discards them.
 */
#include <atomic>

#include <app/Clipboard.h>

namespace {

constexpr const char* kTextField = "text/plain";

// Stands in for the system clipboard while no display is connected.
std::mutex sSystemLock;
std::string sSystemText;
std::atomic<BClipboardSystem*> sSystem { nullptr };

std::string
SystemText()
{
	BClipboardSystem* system = sSystem.load();
	std::string text;
	if (system != nullptr && system->GetText(&text) == B_OK)
		return text;
	std::lock_guard<std::mutex> guard(sSystemLock);
	return sSystemText;
}

void
SetSystemText(const std::string& text)
{
	BClipboardSystem* system = sSystem.load();
	if (system != nullptr && system->SetText(text) == B_OK)
		return;
	std::lock_guard<std::mutex> guard(sSystemLock);
	sSystemText = text;
}

BClipboard sSystemClipboard("system");

} // namespace

BClipboard* be_clipboard = &sSystemClipboard;

void
BClipboard::SetSystem(BClipboardSystem* system)
{
	sSystem.store(system);
}

BClipboard::BClipboard(const char* name)
    : fName(name != nullptr ? name : "")
    , fData(std::make_unique<BMessage>())
{ }

BClipboard::~BClipboard() = default;

bool
BClipboard::Lock()
{
	fLock.lock();
	// Nested locks skip the refresh, so it cannot replace the message while an outer caller still
	// holds a pointer from Data.
	if (fLockCount++ == 0) {
		fOwner = find_thread(nullptr);
		_Refresh();
	}
	return true;
}

void
BClipboard::Unlock()
{
	if (!IsLocked())
		return;
	if (--fLockCount == 0)
		fOwner = 0;
	fLock.unlock();
}

bool
BClipboard::IsLocked() const
{
	// The try also succeeds on a free lock, so count and owner must confirm that this thread
	// already held it.
	std::unique_lock<std::recursive_mutex> probe(fLock, std::try_to_lock);
	return probe.owns_lock() && fLockCount > 0 && fOwner == find_thread(nullptr);
}

void
BClipboard::_Refresh()
{
	std::string system = SystemText();
	if (fSeenSystem && system == fLastSystemText)
		return;
	// Another program (or another clipboard object) put new text there.
	fSeenSystem = true;
	fLastSystemText = system;
	fData = std::make_unique<BMessage>();
	if (!system.empty())
		SetPlainText(fData.get(), system);
	fCount++;
}

status_t
BClipboard::Clear()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	fData->MakeEmpty();
	return B_OK;
}

status_t
BClipboard::Commit()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	std::string text = PlainText(fData.get());
	SetSystemText(text);
	// Remembering our own text keeps the next Lock from taking it for a change and rebuilding the
	// message, which would drop its other fields.
	fLastSystemText = text;
	fSeenSystem = true;
	fCount++;
	return B_OK;
}

status_t
BClipboard::Revert()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	// Forces a rebuild even when the system text is unchanged.
	fSeenSystem = false;
	_Refresh();
	return B_OK;
}

BMessage*
BClipboard::Data() const
{
	return IsLocked() ? fData.get() : nullptr;
}

std::string
BClipboard::PlainText(const BMessage* data)
{
	const void* bytes = nullptr;
	ssize_t size = 0;
	if (data == nullptr || data->FindData(kTextField, B_MIME_TYPE, &bytes, &size) != B_OK)
		return std::string();
	return std::string(static_cast<const char*>(bytes), size_t(size));
}

void
BClipboard::SetPlainText(BMessage* data, const std::string& text)
{
	// Keeps one value under the name, since AddData appends to what is there.
	data->RemoveName(kTextField);
	data->AddData(kTextField, B_MIME_TYPE, text.data(), ssize_t(text.size()));
}
