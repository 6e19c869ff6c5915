// A temporary file beside the file it is to replace, so that a save is the
// old file or the new one whole, whatever moment a crash or a full disk
// strikes: the new contents are written to the temporary file, flushed to
// disk and renamed over the target, and the folder is flushed. Until then
// the target is untouched; a temporary file not committed is removed.
// Names are ".NAME.zem-save-PID-N"; those left by a crash are recognised by
// that pattern and removed by RemoveStrays. What goes into the file is the
// caller's business.
#pragma once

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
	const std::string& Path() const { return fPath; }
	// The path it replaces.
	std::string TargetPath() const;

	status_t WriteAll(const void* data, size_t size);
	// Flushes the file, renames it over the target and flushes the folder.
	// On failure the target is as it was and the temporary file is gone.
	status_t Commit();
	// Closes and removes the file; nothing else changes.
	void Discard();

	// The prefix of the temporary files made for name.
	static std::string Prefix(const std::string& name);
	static bool IsTemporaryName(const std::string& entryName);
	// Removes the temporary files in folder whose process has ended or that
	// are older than an hour: a live save in another process is left alone.
	// Returns how many were removed.
	static int32 RemoveStrays(const std::string& folder);
	// Flushes a folder's entries to disk.
	static status_t SyncFolder(const std::string& folder);

private:
	int fFd = -1;
	std::string fPath;
	std::string fFolder;
	std::string fName;
};
