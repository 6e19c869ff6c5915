/*
 * Keeps a message as a list of named fields, each with one type and its values as byte strings.
 * The Add and Replace methods turn their arguments into such bytes and meet in _AddValue() and
 * _ReplaceValue(), which keep types, sizes and nesting depths consistent. AddData() and
 * ReplaceData() take raw bytes and pass them through _CheckValue() first. fFields owns the fields
 * in the order they were added and fByName finds them by name, so the two have to change together.
 */
#include <bit>
#include <cstring>

#include <app/Message.h>
#include <app/MessageField.h>
#include <app/MessageValues.h>
#include <app/Messenger.h>

// Values are kept in the host's byte order; flattening writes them
// little-endian on every host (MessageValues::Reordered).

namespace {

constexpr size_t kMaxNameLength = 0xffff;

// Copies the object as it lies in memory, so T must be trivially copyable and free of padding. An
// int32 gives 4 bytes, an array all its elements.
template <typename T>
std::string
Bytes(const T& value)
{
	std::string bytes(sizeof(T), '\0');
	memcpy(bytes.data(), &value, sizeof(T));
	return bytes;
}

std::string
RectBytes(BRect rect)
{
	// Copied member by member, so the value is four floats in this order whatever the layout of
	// BRect.
	float values[4] = { rect.left, rect.top, rect.right, rect.bottom };
	return Bytes(values);
}

std::string
PointBytes(BPoint point)
{
	float values[2] = { point.x, point.y };
	return Bytes(values);
}

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what_)
    : what(what_)
{ }

BMessage::BMessage(const BMessage& other)
    : what(other.what)
{
	fFields.reserve(other.fFields.size());
	for (const auto& field : other.fFields)
		fFields.push_back(std::make_unique<Field>(*field));
	// The other message's index points to its own fields, so this one is built anew from the
	// copies.
	_IndexFields();
}

BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		// The copy is finished before anything here changes, so a failed allocation leaves this
		// message as it was.
		BMessage copy(other);
		*this = std::move(copy);
	}
	return *this;
}

// The fields move as they are, so the index's views stay valid; the other
// message is left empty rather than unspecified.
BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what)
    , fFields(std::move(other.fFields))
    , fByName(std::move(other.fByName))
{
	other.MakeEmpty();
}

BMessage&
BMessage::operator=(BMessage&& other) noexcept
{
	if (this != &other) {
		what = other.what;
		fFields = std::move(other.fFields);
		fByName = std::move(other.fByName);
		other.MakeEmpty();
	}
	return *this;
}

BMessage::~BMessage() = default;

// Each entry points to a field held by unique_ptr. Growing fFields moves only those pointers, not
// the fields, so the index needs no rebuilding after an add.
void
BMessage::_IndexFields()
{
	fByName.clear();
	fByName.reserve(fFields.size());
	for (const auto& field : fFields)
		fByName.emplace(field->name, field.get());
}

BMessage::Field*
BMessage::_Find(const char* name)
{
	if (name == nullptr)
		return nullptr;
	auto found = fByName.find(name);
	return found != fByName.end() ? found->second : nullptr;
}

const BMessage::Field*
BMessage::_Find(const char* name) const
{
	// The lookup changes nothing, so the cast only saves writing it twice.
	return const_cast<BMessage*>(this)->_Find(name);
}

// Counts the levels of messages below this one: 0 without message fields, 1 when it holds a flat
// message, 2 when that one holds another. The nesting limit is checked against this number.
int32
BMessage::_Depth() const
{
	int32 depth = 0;
	for (const auto& field : fFields) {
		if (field->type == B_MESSAGE_TYPE)
			depth = std::max(depth, field->MaxDepth() + 1);
	}
	return depth;
}

// #pragma mark - Field information

status_t
BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != nullptr)
		*type = field->type;
	if (count != nullptr)
		*count = int32(field->values.size());
	return B_OK;
}

// The index counts only fields of the asked type. With fields of type int32, string and int32,
// B_INT32_TYPE at index 1 finds the third field and index 2 gives B_BAD_INDEX. B_BAD_TYPE means
// that nothing matched, which is also the answer for B_ANY_TYPE on an empty message.
status_t
BMessage::GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
    int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 matches = 0;
	for (const auto& field : fFields) {
		if (type != B_ANY_TYPE && field->type != type)
			continue;
		if (matches++ != index)
			continue;
		// Points into the field's own name, so it is valid only while that field exists.
		if (nameFound != nullptr)
			*nameFound = field->name.c_str();
		if (typeFound != nullptr)
			*typeFound = field->type;
		if (countFound != nullptr)
			*countFound = int32(field->values.size());
		return B_OK;
	}
	return matches == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32
BMessage::CountNames(type_code type) const
{
	if (type == B_ANY_TYPE)
		return int32(fFields.size());
	int32 count = 0;
	for (const auto& field : fFields) {
		if (field->type == type)
			count++;
	}
	return count;
}

bool
BMessage::IsEmpty() const
{
	return fFields.empty();
}

bool
BMessage::HasField(const char* name, type_code type) const
{
	if (name == nullptr)
		return false;
	const Field* field = _Find(name);
	return field != nullptr && (type == B_ANY_TYPE || field->type == type);
}

// Leaves the command in "what" alone, so a message that was moved from still has it.
void
BMessage::MakeEmpty()
{
	fByName.clear();
	fFields.clear();
}

status_t
BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// The index entry goes first, because its key is a view of the name that the field owns and
	// the next step frees.
	fByName.erase(field->name);
	std::erase_if(fFields, [field](const auto& each) { return each.get() == field; });
	return B_OK;
}

status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	// Later values move down by one place, so a caller that removes several by index should go
	// from the back.
	field->values.erase(field->values.begin() + index);
	// Filled for message fields only, where it runs parallel to the values.
	if (!field->depths.empty())
		field->depths.erase(field->depths.begin() + index);
	// A field never stays without values: its name is free again.
	if (field->values.empty())
		return RemoveName(name);
	return B_OK;
}

// #pragma mark - Adding

status_t
BMessage::_CheckValue(
    type_code type, const void* data, ssize_t numBytes, std::string* value, int32* depth) const
{
	// A null pointer passes only with a length of 0. As a string, that becomes a lone terminator
	// further down.
	if (numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	value->assign(static_cast<const char*>(data), size_t(numBytes));
	*depth = 0;
	if (type == B_MESSAGE_TYPE) {
		BMessage nested;
		// The size has to match as well, so that bytes left over after a complete nested message
		// are refused.
		if (nested.Unflatten(value->data(), numBytes) != B_OK
		    || size_t(nested.FlattenedSize()) != value->size())
			return B_BAD_VALUE;
		*depth = nested._Depth();
		// Strictly below the limit, because the message that takes this value is one level deeper:
		// a depth of kMaxNesting - 1 brings the holder to kMaxNesting.
		return *depth < kMaxNesting ? B_OK : B_BAD_VALUE;
	}
	// Strings are stored terminated; a caller may leave the terminator out.
	if (type == B_STRING_TYPE && (value->empty() || value->back() != '\0'))
		value->push_back('\0');
	return MessageValues::IsValid(type, value->data(), value->size()) ? B_OK : B_BAD_VALUE;
}

// The first value under a name settles the field's type and whether its size is fixed. Later
// values must agree; one that does not is refused with an error and leaves the field unchanged.
// The contents are not examined here, so callers must pass bytes that are already well formed.
status_t
BMessage::_AddValue(
    const char* name, type_code type, std::string value, bool fixedSize, int32 depth)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	// Counted in bytes without the terminator: a name of 65535 bytes still passes.
	if (strlen(name) > kMaxNameLength)
		return B_NAME_TOO_LONG;
	Field* field = _Find(name);
	if (field == nullptr) {
		auto created = std::make_unique<Field>();
		created->name = name;
		created->type = type;
		// A type with a size of its own is fixed whatever the caller asked for. The flag is set
		// only here, so later calls cannot change it.
		created->fixedSize = fixedSize || MessageValues::FixedSize(type) != 0;
		// Taken before the move below; the field stays at this address when its owner moves into
		// the vector.
		field = created.get();
		fFields.push_back(std::move(created));
		fByName.emplace(field->name, field);
	} else if (field->type != type) {
		return B_BAD_TYPE;
	} else if (field->fixedSize && value.size() != field->values.front().size()) {
		// Values of a fixed field are all equally long, so the first stands for the rest: after 12
		// raw bytes, 8 are refused. There always is a first one, since RemoveData() drops a field
		// together with its last value.
		return B_BAD_VALUE;
	}
	field->values.push_back(std::move(value));
	if (type == B_MESSAGE_TYPE)
		field->depths.push_back(depth);
	return B_OK;
}

status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	std::string value;
	int32 depth;
	status_t status = _CheckValue(type, data, numBytes, &value, &depth);
	if (status != B_OK)
		return status;
	// Values of these three types differ in length, so the caller's wish is not followed.
	// Otherwise "ab", 3 bytes with its terminator, would shut out "abc" with 4.
	bool fixed
	    = isFixedSize && type != B_STRING_TYPE && type != B_MESSAGE_TYPE && type != B_REF_TYPE;
	return _AddValue(name, type, std::move(value), fixed, depth);
}

status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The terminator is taken along, as stored strings must end in one.
	return _AddValue(name, B_STRING_TYPE, std::string(string, strlen(string) + 1), false, 0);
}

status_t
BMessage::AddString(const char* name, const std::string& string)
{
	std::string value = string;
	// An embedded NUL would make the value differ from what FindString gives.
	if (value.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	value.push_back('\0');
	return _AddValue(name, B_STRING_TYPE, std::move(value), false, 0);
}

status_t
BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte of 0 or 1, whatever size the compiler gives bool.
	return _AddValue(name, B_BOOL_TYPE, Bytes(uint8(value ? 1 : 0)), true, 0);
}

status_t
BMessage::AddInt8(const char* name, int8 value)
{
	return _AddValue(name, B_INT8_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddInt16(const char* name, int16 value)
{
	return _AddValue(name, B_INT16_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddInt32(const char* name, int32 value)
{
	return _AddValue(name, B_INT32_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddInt64(const char* name, int64 value)
{
	return _AddValue(name, B_INT64_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddUInt32(const char* name, uint32 value)
{
	return _AddValue(name, B_UINT32_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddFloat(const char* name, float value)
{
	return _AddValue(name, B_FLOAT_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddDouble(const char* name, double value)
{
	return _AddValue(name, B_DOUBLE_TYPE, Bytes(value), true, 0);
}

status_t
BMessage::AddRect(const char* name, BRect rect)
{
	return _AddValue(name, B_RECT_TYPE, RectBytes(rect), true, 0);
}

status_t
BMessage::AddPoint(const char* name, BPoint point)
{
	return _AddValue(name, B_POINT_TYPE, PointBytes(point), true, 0);
}

status_t
BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	// _AddValue() does not look into the bytes, so a NUL inside either part has to be caught here.
	if (ref->name.find('\0') != std::string::npos
	    || ref->directoryPath.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	return _AddValue(name, B_REF_TYPE, MessageValues::EncodeRef(*ref), false, 0);
}

status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	int32 depth = message->_Depth();
	// One more level must still be readable by Unflatten.
	if (depth >= kMaxNesting)
		return B_BAD_VALUE;
	// Stored as flattened bytes, so later changes to the given message do not reach this one.
	// Adding a message to itself works too: it stores the state from before the call.
	std::string bytes;
	status_t status = message->Flatten(&bytes);
	if (status != B_OK)
		return status;
	return _AddValue(name, B_MESSAGE_TYPE, std::move(bytes), false, depth);
}

status_t
BMessage::AddPointer(const char* name, const void* pointer)
{
	// Widened to 64 bits, so the value takes 8 bytes on a 32-bit host as well.
	return _AddValue(name, B_POINTER_TYPE, Bytes(uint64(uintptr_t(pointer))), true, 0);
}

status_t
BMessage::AddMessenger(const char* name, const BMessenger& messenger)
{
	// Holds tokens rather than a pointer to the looper, so the stored value does not keep an
	// address that could go stale.
	return _AddValue(name, B_MESSENGER_TYPE,
	    MessageValues::EncodeMessenger(
	        messenger.LooperToken(), messenger.HandlerToken(), messenger.fTarget),
	    true, 0);
}

// #pragma mark - Replacing

status_t
BMessage::_ReplaceValue(
    const char* name, type_code type, int32 index, std::string value, int32 depth)
{
	// Replacing never creates a field or appends a value: an unknown name, another type or an
	// index past the end is an error, and the message stays as it was.
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	// Keeps a fixed field's values equally long, which _AddValue() relies on when it compares with
	// the first value alone.
	if (field->fixedSize && value.size() != field->values[index].size())
		return B_BAD_VALUE;
	field->values[index] = std::move(value);
	// The depth belongs to the new value. Left at the old one, _Depth() could answer wrongly and
	// the nesting limit would no longer hold.
	if (type == B_MESSAGE_TYPE)
		field->depths[index] = depth;
	return B_OK;
}

status_t
BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
	std::string value;
	int32 depth;
	status_t status = _CheckValue(type, data, numBytes, &value, &depth);
	if (status != B_OK)
		return status;
	return _ReplaceValue(name, type, index, std::move(value), depth);
}

status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return _ReplaceValue(name, B_STRING_TYPE, index, std::string(string, strlen(string) + 1), 0);
}

status_t
BMessage::ReplaceString(const char* name, const char* string)
{
	// Without an index the first value is meant; others under the same name stay.
	return ReplaceString(name, 0, string);
}

status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// The same single byte as in AddBool(), since a fixed field takes no other length.
	return _ReplaceValue(name, B_BOOL_TYPE, index, Bytes(uint8(value ? 1 : 0)), 0);
}

status_t
BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return _ReplaceValue(name, B_INT32_TYPE, index, Bytes(value), 0);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceInt32(name, 0, value);
}

status_t
BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return _ReplaceValue(name, B_INT64_TYPE, index, Bytes(value), 0);
}

status_t
BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceInt64(name, 0, value);
}

status_t
BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return _ReplaceValue(name, B_FLOAT_TYPE, index, Bytes(value), 0);
}

status_t
BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return _ReplaceValue(name, B_DOUBLE_TYPE, index, Bytes(value), 0);
}

status_t
BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	// Uses the 16-byte form of AddRect(), so the length check passes.
	return _ReplaceValue(name, B_RECT_TYPE, index, RectBytes(rect), 0);
}

status_t
BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
	return _ReplaceValue(name, B_POINT_TYPE, index, PointBytes(point), 0);
}

status_t
BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string value = MessageValues::EncodeRef(*ref);
	// Goes through ReplaceData() so that _CheckValue() examines the encoded bytes; _ReplaceValue()
	// alone would not.
	return ReplaceData(name, B_REF_TYPE, index, value.data(), ssize_t(value.size()));
}

status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The same limit as in AddMessage(), tested before the work of flattening. Until the last call
	// succeeds, the old value stays in place.
	int32 depth = message->_Depth();
	if (depth >= kMaxNesting)
		return B_BAD_VALUE;
	std::string bytes;
	status_t status = message->Flatten(&bytes);
	if (status != B_OK)
		return status;
	return _ReplaceValue(name, B_MESSAGE_TYPE, index, std::move(bytes), depth);
}
