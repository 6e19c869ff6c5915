// Owns a file descriptor and closes it when it goes.
#pragma once

#include <unistd.h>
#include <utility>

class FileDescriptor {
public:
	FileDescriptor() = default;
	explicit FileDescriptor(int fd)
	    : fFd(fd)
	{ }
	~FileDescriptor() { Reset(); }
	FileDescriptor(FileDescriptor&& other) noexcept
	    : fFd(std::exchange(other.fFd, -1))
	{ }
	FileDescriptor& operator=(FileDescriptor&& other) noexcept
	{
		// Without this check a self-move would close the descriptor in Reset and end up holding
		// -1.
		if (this != &other) {
			Reset();
			fFd = std::exchange(other.fFd, -1);
		}
		return *this;
	}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int Get() const { return fFd; }
	bool IsValid() const { return fFd >= 0; }
	// Takes ownership of fd. It must not be the descriptor already held, because that one is
	// closed first and its number would be stale.
	void Reset(int fd = -1)
	{
		if (fFd >= 0)
			close(fFd);
		fFd = fd;
	}

private:
	int fFd = -1;
};
