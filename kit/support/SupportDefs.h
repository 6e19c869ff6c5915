// Basic integer types, status codes and type codes shared by every kit.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;

// Four characters read as a big-endian 32-bit number, as the platform writes codes.
constexpr uint32
FourCC(const char (&code)[5])
{
	return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16)
	    | (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}

// Errors that come from the operating system are the negated errno, so a
// caller can tell "no space" from "permission denied" without a table.
// The kit's own errors live far below the errno range.
enum : status_t {
	B_OK = 0,
	B_NO_ERROR = 0,

	B_NO_MEMORY = -ENOMEM,
	B_BAD_VALUE = -EINVAL,
	B_ENTRY_NOT_FOUND = -ENOENT,
	B_FILE_EXISTS = -EEXIST,
	B_PERMISSION_DENIED = -EACCES,
	B_NOT_ALLOWED = -EPERM,
	B_DEVICE_FULL = -ENOSPC,
	B_IO_ERROR = -EIO,
	B_NOT_SUPPORTED = -ENOTSUP,
	B_NAME_TOO_LONG = -ENAMETOOLONG,
	B_READ_ONLY_DEVICE = -EROFS,
	B_NOT_A_DIRECTORY = -ENOTDIR,
	B_IS_A_DIRECTORY = -EISDIR,
	B_ATTRIBUTE_TOO_BIG = -E2BIG,
	B_QUOTA_EXCEEDED = -EDQUOT,
	B_BUSY = -EBUSY,
	B_INTERRUPTED = -EINTR,
	B_WOULD_BLOCK = -EWOULDBLOCK,
	B_TIMED_OUT = -ETIMEDOUT,

	B_GENERAL_ERROR_BASE = -0x10000,
	B_ERROR = B_GENERAL_ERROR_BASE,
	B_BAD_TYPE = B_GENERAL_ERROR_BASE - 1,
	B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE - 2,
	B_BAD_INDEX = B_GENERAL_ERROR_BASE - 3,
	B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE - 4,
	B_BAD_DATA = B_GENERAL_ERROR_BASE - 5,
	B_NO_INIT = B_GENERAL_ERROR_BASE - 6,
	B_BAD_HANDLER = B_GENERAL_ERROR_BASE - 7,
	B_BAD_PORT_ID = B_GENERAL_ERROR_BASE - 8,
	B_NOT_A_MESSAGE = B_GENERAL_ERROR_BASE - 9,
	B_UNSUPPORTED_VERSION = B_GENERAL_ERROR_BASE - 10,
	B_NO_DISPLAY = B_GENERAL_ERROR_BASE - 11,
};

// The status of a failed system call: the negated errno.
inline status_t
BStatusFromErrno(int error)
{
	return error > 0 ? -error : B_ERROR;
}

// A readable English text for any status code (strerror for the errno range).
const char* BStatusString(status_t status);

// Type codes of typed values (message fields, attributes, resources).
enum : type_code {
	B_ANY_TYPE = FourCC("ANYT"),
	B_BOOL_TYPE = FourCC("BOOL"),
	B_CHAR_TYPE = FourCC("CHAR"),
	B_DOUBLE_TYPE = FourCC("DBLE"),
	B_FLOAT_TYPE = FourCC("FLOT"),
	B_INT8_TYPE = FourCC("BYTE"),
	B_INT16_TYPE = FourCC("SHRT"),
	B_INT32_TYPE = FourCC("LONG"),
	B_INT64_TYPE = FourCC("LLNG"),
	B_UINT8_TYPE = FourCC("UBYT"),
	B_UINT16_TYPE = FourCC("USHT"),
	B_UINT32_TYPE = FourCC("ULNG"),
	B_UINT64_TYPE = FourCC("ULLG"),
	B_MESSAGE_TYPE = FourCC("MSGG"),
	B_MESSENGER_TYPE = FourCC("MSNG"),
	B_MIME_TYPE = FourCC("MIME"),
	B_MIME_STRING_TYPE = FourCC("MIMS"),
	B_POINT_TYPE = FourCC("BPNT"),
	B_RECT_TYPE = FourCC("RECT"),
	B_REF_TYPE = FourCC("RREF"),
	B_RAW_TYPE = FourCC("RAWT"),
	B_STRING_TYPE = FourCC("CSTR"),
	B_RGB_COLOR_TYPE = FourCC("RGBC"),
	B_POINTER_TYPE = FourCC("PNTR"),
	B_LARGE_ICON_TYPE = FourCC("ICON"),
	B_MINI_ICON_TYPE = FourCC("MICN"),
	B_VERSION_INFO_TYPE = FourCC("APPV"),
	B_APP_FLAGS_TYPE = FourCC("APPF"),
};
