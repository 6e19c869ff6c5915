// A replacement for a file, built beside it, so that the file is the old
// one or the new one whole, whatever moment a crash or a full disk strikes:
// the new contents are written to the temporary file, flushed to disk and
// renamed over the target, and the folder is flushed. Until then the target
// is untouched; a temporary file not committed is removed.
//
// Where the filesystem allows, the temporary file has no name until the
// commit (O_TMPFILE), so a crash leaves nothing behind; it is named only
// for the moment between linking and renaming. Elsewhere it is named from
// the start. A name is ".zem-save-" and 16 random hex digits, whatever the
// target's name, so every legal target name can be replaced. While it has a
// name the file carries a stamp of its process (ProcessStamp, in
// user.zem.temporary), which RemoveStrays needs to remove it: a file of
// that name without the stamp, or whose process still runs, stays. The
// stamp is removed from the file after the rename. What goes into the file
// is the caller's business.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

class TemporaryFile {
public:
	TemporaryFile() = default;
	~TemporaryFile();
	TemporaryFile(const TemporaryFile&) = delete;
	TemporaryFile& operator=(const TemporaryFile&) = delete;

	// Creates a new, empty temporary file for folder/name with the mode.
	status_t Create(const std::string& folder, const std::string& name, mode_t mode = 0600);
	int Descriptor() const { return fFd; }
	// The path it replaces.
	std::string TargetPath() const;

	status_t WriteAll(const void* data, size_t size);
	// Flushes the file, renames it over the target and flushes the folder.
	// On failure the target is as it was and the temporary file is gone.
	status_t Commit();
	// Closes and removes the file; nothing else changes.
	void Discard();
	// Gives the file the name in the folder only when no entry has it
	// (B_FILE_EXISTS otherwise, and the file stays to be linked again),
	// without flushing: for new files made in a batch, whose caller flushes
	// the filesystem once before and the folder once after.
	status_t LinkAs(const std::string& name);

	// Replaces the file at path with the bytes, all or nothing, with the
	// mode given (the umask does not narrow it).
	static status_t WriteAtomically(
	    const std::string& path, const void* data, size_t size, mode_t mode);

	// Whether an entry of a folder is named as our temporary files are.
	static bool IsTemporaryName(const std::string& entryName);
	// Removes the temporary files in folder that carry the stamp of a
	// process that has ended. Returns how many were removed.
	static int32 RemoveStrays(const std::string& folder);
	// Flushes a folder's entries to disk.
	static status_t SyncFolder(const std::string& folder);

private:
	status_t _Open(mode_t mode);
	status_t _GiveName();
	// Tries fresh names in the folder until take succeeds with one or
	// fails for another reason than the name being taken.
	status_t _TakeFreeName(const std::function<bool(const std::string&)>& take);

	int fFd = -1;
	// Empty while the file has no name.
	std::string fPath;
	std::string fFolder;
	std::string fName;
};
