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

// Replaces folder/name with bytes, all or nothing
// (TemporaryFile::WriteAtomically), keeping the mode of the old file.
// Temporary files left by an earlier crash are removed first
// (TemporaryFile::RemoveStrays).
status_t WriteFileAtomically(
    const std::string& folder, const std::string& name, const std::string& bytes);
