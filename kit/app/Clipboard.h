// A shared clipboard: a message of typed data, guarded by a real lock
// because every window's thread may use it. Lock takes the lock and reads
// what the system clipboard holds now; Commit hands the data to the system
// clipboard, so text moves between this program and others. Only plain
// text ("text/plain" as B_MIME_TYPE data) crosses to the system; other
// fields stay in this process.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <app/Message.h>
#include <support/OS.h>
#include <support/SupportDefs.h>

// Where the system's clipboard text lives. The display server installs one
// when it starts; without one the text stays in this process.
class BClipboardSystem {
public:
	virtual ~BClipboardSystem() = default;
	// B_OK with the text, or an error when the system cannot be reached now.
	virtual status_t GetText(std::string* text) = 0;
	virtual status_t SetText(const std::string& text) = 0;
};

class BClipboard {
public:
	// The system must outlive every clipboard use; null removes it.
	static void SetSystem(BClipboardSystem* system);

	explicit BClipboard(const char* name);
	~BClipboard();

	BClipboard(const BClipboard&) = delete;
	BClipboard& operator=(const BClipboard&) = delete;

	const char* Name() const { return fName.c_str(); }

	// Re-entrant in the locking thread. Lock refreshes Data() from the
	// system clipboard when the system's text changed since the last look.
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// Only while locked.
	status_t Clear();
	status_t Commit();
	// Throws away uncommitted changes: the data become the system's again.
	status_t Revert();
	BMessage* Data() const;

	// Counts commits, here or by other programs, as far as we have seen.
	uint32 SystemCount() const { return fCount; }

	// The text a clipboard message holds, or "" (for callers that only
	// care about plain text).
	static std::string PlainText(const BMessage* data);
	static void SetPlainText(BMessage* data, const std::string& text);

private:
	void _Refresh();

	std::string fName;
	mutable std::recursive_mutex fLock;
	int32 fLockCount = 0;
	thread_id fOwner = 0;
	// The data are only touched under fLock.
	std::unique_ptr<BMessage> fData;
	std::string fLastSystemText;
	bool fSeenSystem = false;
	uint32 fCount = 0;
};

extern BClipboard* be_clipboard;
