// An open regular file: its contents by position, and, as a BNode, its
// attributes. Open modes are B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE,
// combined with B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END.
// A folder is refused with B_IS_A_DIRECTORY.
#pragma once

#include <storage/Node.h>

class BDirectory;

class BFile : public BNode {
public:
	BFile() = default;
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const BDirectory* dir, const char* path, uint32 openMode);

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size);
	ssize_t ReadAt(off_t position, void* buffer, size_t size);
	// A short write is an error (B_DEVICE_FULL or the system's), never a count.
	ssize_t Write(const void* buffer, size_t size);
	ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	off_t Seek(off_t position, uint32 seekMode);
	off_t Position() const;
	status_t GetSize(off_t* size) const;
	status_t SetSize(off_t size);

private:
	uint32 fMode = 0;
};
