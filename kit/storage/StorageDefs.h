// Limits, open modes, node flavours and attribute info shared by the storage kit.
#pragma once

#include <fcntl.h>

#include <support/SupportDefs.h>

enum {
	B_FILE_NAME_LENGTH = 256,
	B_PATH_NAME_LENGTH = 1024,
	// With its NUL; the "user." namespace prefix is not counted.
	B_ATTR_NAME_LENGTH = 256,
	B_MIME_TYPE_LENGTH = 256,
};

// Open modes are the system's own flags, so they combine with | as usual.
enum : uint32 {
	B_READ_ONLY = O_RDONLY,
	B_WRITE_ONLY = O_WRONLY,
	B_READ_WRITE = O_RDWR,
	B_CREATE_FILE = O_CREAT,
	B_ERASE_FILE = O_TRUNC,
	B_FAIL_IF_EXISTS = O_EXCL,
	B_OPEN_AT_END = O_APPEND,
};

// Which kinds of node a lookup accepts.
enum node_flavor : int32 {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};

struct attr_info {
	type_code type = 0;
	off_t size = 0;
};
