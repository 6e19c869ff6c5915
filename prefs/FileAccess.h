// Careful file access for the settings and language files: reading only
// regular files, and replacing a file so that it is either the old or the
// new one whole. Paths and what the bytes mean are the callers' business.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <support/SupportDefs.h>

struct FileCloser {
	void operator()(FILE* file) const
	{
		if (file != nullptr)
			std::fclose(file);
	}
};
typedef std::unique_ptr<FILE, FileCloser> FilePointer;

// Opens a regular file for reading. A FIFO, device or folder at the path
// gives B_BAD_VALUE or B_IS_A_DIRECTORY instead of blocking or reading junk.
status_t OpenRegularFile(const char* path, FilePointer* file);

// Reads a whole regular file; one larger than maxSize is refused with the
// status of EFBIG.
status_t ReadRegularFile(const char* path, size_t maxSize, std::string* bytes);

// Replaces folder/name with bytes: writes a temporary file beside it,
// flushes it to disk, renames it over the old file and flushes the folder.
// On any failure the old file stays as it was and the temporary file is
// removed. Temporary files left by an earlier crash are removed first
// (TemporaryFile::RemoveStrays). The mode of the old file is kept.
// Callers must not replace the same file from two threads at once.
status_t WriteFileAtomically(
    const std::string& folder, const std::string& name, const std::string& bytes);

// The prefix of the temporary files that WriteFileAtomically makes for name.
std::string TemporaryPrefix(const std::string& name);
