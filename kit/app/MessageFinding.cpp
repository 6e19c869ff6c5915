// Finding the values of a message's fields.
#include <cstring>

#include <app/Message.h>
#include <app/MessageField.h>
#include <app/MessageValues.h>
#include <app/Messenger.h>

namespace {

// Looks up one stored value by name, type and index and turns its bytes into what the caller asked
// for. Lookups pass through _FindAt, which tells a missing name, a wrong type and a bad index
// apart. Fixed-size kinds such as numbers, points and pointers then go through FindFixed, which
// copies the bytes once their size fits, while strings, refs, messages and messengers are taken
// from the raw bytes directly. Overloads without an index ask for value 0, and the Get methods
// turn a failed lookup into a default.
template <typename T>
status_t
FindFixed(const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = message.FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	// The type code alone does not settle the size here. For FindRect, T is float[4], so only a
	// value of exactly 16 bytes passes.
	if (size_t(size) != sizeof(T))
		return B_BAD_DATA;
	// The bytes sit in a std::string, which promises no alignment for T, so they are copied
	// instead of read through a cast pointer.
	memcpy(value, data, sizeof(T));
	return B_OK;
}

} // namespace

// The checks run in a fixed order, so the error names the first thing wrong: name, type, then
// index. On failure data and size are not written. On success data points into the field's own
// string, so nothing is copied and the caller must not free it.
status_t
BMessage::_FindAt(
    const char* name, type_code type, int32 index, const void** data, size_t* size) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// B_ANY_TYPE as the request matches a field of whatever type, which lets FindData fetch bytes
	// without knowing their type.
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	// With three values, indexes 0 to 2 pass, while -1 and 3 give B_BAD_INDEX.
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	*data = field->values[index].data();
	*size = field->values[index].size();
	return B_OK;
}

// A caller that does not need the size may pass a null numBytes; data is required.
status_t
BMessage::FindData(
    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	size_t size;
	status_t status = _FindAt(name, type, index, data, &size);
	if (status == B_OK && numBytes != nullptr)
		*numBytes = ssize_t(size);
	return status;
}

// Hands out the stored bytes themselves, so the string must be copied if it is to outlive a change
// to the message.
status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindAt(name, B_STRING_TYPE, index, &data, &size);
	if (status == B_OK)
		*string = static_cast<const char*>(data);
	return status;
}

status_t
BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindString(const char* name, int32 index, std::string* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindAt(name, B_STRING_TYPE, index, &data, &size);
	// The last stored byte is the terminator and is left out: a value of 6 bytes gives a string of
	// 5 characters.
	if (status == B_OK)
		string->assign(static_cast<const char*>(data), size - 1);
	return status;
}

status_t
BMessage::FindString(const char* name, std::string* string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	// Read as a byte first, because a bool whose memory holds something other than 0 or 1 is
	// undefined. A stored 2 comes out as true.
	uint8 byte;
	status_t status = FindFixed(*this, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t
BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return FindFixed(*this, name, B_INT8_TYPE, index, value);
}

status_t
BMessage::FindInt8(const char* name, int8* value) const
{
	return FindInt8(name, 0, value);
}

status_t
BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return FindFixed(*this, name, B_INT16_TYPE, index, value);
}

status_t
BMessage::FindInt16(const char* name, int16* value) const
{
	return FindInt16(name, 0, value);
}

status_t
BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindFixed(*this, name, B_INT32_TYPE, index, value);
}

status_t
BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t
BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return FindFixed(*this, name, B_INT64_TYPE, index, value);
}

status_t
BMessage::FindInt64(const char* name, int64* value) const
{
	return FindInt64(name, 0, value);
}

status_t
BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
	return FindFixed(*this, name, B_UINT32_TYPE, index, value);
}

status_t
BMessage::FindUInt32(const char* name, uint32* value) const
{
	return FindUInt32(name, 0, value);
}

status_t
BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return FindFixed(*this, name, B_FLOAT_TYPE, index, value);
}

status_t
BMessage::FindFloat(const char* name, float* value) const
{
	return FindFloat(name, 0, value);
}

status_t
BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return FindFixed(*this, name, B_DOUBLE_TYPE, index, value);
}

status_t
BMessage::FindDouble(const char* name, double* value) const
{
	return FindDouble(name, 0, value);
}

status_t
BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	float values[4];
	status_t status = FindFixed(*this, name, B_RECT_TYPE, index, &values);
	if (status == B_OK && rect != nullptr)
		rect->Set(values[0], values[1], values[2], values[3]);
	// A null rect wins over the lookup's own error, so it gives B_BAD_VALUE even when the name is
	// missing too. FindPoint and FindPointer do the same.
	return rect == nullptr ? B_BAD_VALUE : status;
}

status_t
BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t
BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	float values[2];
	status_t status = FindFixed(*this, name, B_POINT_TYPE, index, &values);
	if (status == B_OK && point != nullptr)
		point->Set(values[0], values[1]);
	return point == nullptr ? B_BAD_VALUE : status;
}

status_t
BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t
BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindAt(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Bytes that do not decode give B_BAD_DATA, which callers can tell from a field that is not
	// there.
	return MessageValues::DecodeRef(data, size, ref) ? B_OK : B_BAD_DATA;
}

status_t
BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

// Rebuilds a separate message from the stored bytes. If the lookup fails, the target is untouched;
// if the bytes do not unflatten, it is left empty.
status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindAt(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	return message->Unflatten(static_cast<const char*>(data), ssize_t(size));
}

status_t
BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t
BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	// A pointer field takes 64 bits whatever the host's pointer size, so FindFixed expects 8 bytes
	// even where a pointer has 4.
	uint64 value;
	status_t status = FindFixed(*this, name, B_POINTER_TYPE, index, &value);
	if (status == B_OK && pointer != nullptr)
		// A pointer field carries the address it was given; nothing else
		// can turn it back.
		// NOLINTNEXTLINE(performance-no-int-to-ptr)
		*pointer = reinterpret_cast<void*>(uintptr_t(value));
	return pointer == nullptr ? B_BAD_VALUE : status;
}

status_t
BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t
BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindAt(name, B_MESSENGER_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// The parts are decoded into locals, so the caller's messenger changes only when all of them
	// were read.
	int32 looper;
	int32 handler;
	LooperTarget target;
	if (!MessageValues::DecodeMessenger(data, size, &looper, &handler, &target))
		return B_BAD_DATA;
	*messenger = BMessenger(looper, handler, target);
	return B_OK;
}

status_t
BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

// A wrong type counts as a failure as well: an int32 field under this name gives the default. The
// result is either a pointer into the message or defaultValue itself, so it is not the caller's to
// free.
const char*
BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* string;
	return FindString(name, &string) == B_OK ? string : defaultValue;
}

bool
BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

int32
BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	// Left unset when the lookup fails, which is fine because it is read only after B_OK.
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}
