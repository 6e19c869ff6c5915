/*
 * Turns message values into bytes and back, and checks bytes before they are taken as values.
 * FixedSize is the base table: IsValid compares lengths with it, and NumberSize takes from it the
 * widths that Reordered swaps by. References and messengers each have an encoder and a decoder,
 * which must handle the same fields in the same order; the decoders also refuse input with bytes
 * left over. No state is kept between calls.
 */
#include <algorithm>
#include <cstring>

#include <app/MessageCoding.h>
#include <app/MessageValues.h>

namespace MessageValues {

size_t
FixedSize(type_code type)
{
	switch (type) {
	case B_BOOL_TYPE:
	case B_INT8_TYPE:
	case B_UINT8_TYPE:
	case B_CHAR_TYPE:
		return 1;
	case B_INT16_TYPE:
	case B_UINT16_TYPE:
		return 2;
	case B_INT32_TYPE:
	case B_UINT32_TYPE:
	case B_FLOAT_TYPE:
	case B_RGB_COLOR_TYPE:
		return 4;
	case B_INT64_TYPE:
	case B_UINT64_TYPE:
	case B_DOUBLE_TYPE:
	case B_POINT_TYPE:
		return 8;
	case B_RECT_TYPE:
		return 16;
	case B_MESSENGER_TYPE:
		return kMessengerSize;
	default:
		return 0;
	}
}

namespace {

	// The size of the numbers a value is made of, or 0 when it is not
	// made of numbers wider than a byte.
	size_t NumberSize(type_code type)
	{
		switch (type) {
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
			return FixedSize(type);
		// These are swapped float by float: reversing a point's 8 bytes as one number would also
		// exchange its two halves.
		case B_POINT_TYPE:
		case B_RECT_TYPE:
			return sizeof(float);
		default:
			return 0;
		}
	}

} // namespace

std::string
Reordered(type_code type, const void* data, size_t size, std::endian from, std::endian to)
{
	std::string bytes(static_cast<const char*>(data), size);
	size_t number = NumberSize(type);
	if (from == to || number == 0)
		return bytes;
	// An int32 01 02 03 04 becomes 04 03 02 01, and a 16-byte rect is reversed in four groups
	// starting at 0, 4, 8 and 12. A tail shorter than one number stays as it is.
	for (size_t start = 0; start + number <= bytes.size(); start += number)
		std::reverse(bytes.begin() + ptrdiff_t(start), bytes.begin() + ptrdiff_t(start + number));
	return bytes;
}

bool
IsValid(type_code type, const void* data, size_t size)
{
	size_t fixed = FixedSize(type);
	if (fixed != 0)
		return size == fixed;
	if (type == B_STRING_TYPE) {
		// One C string: terminated, and nothing hidden after an inner NUL.
		return size > 0 && memchr(data, '\0', size) == static_cast<const char*>(data) + size - 1;
	}
	if (type == B_REF_TYPE) {
		// The decoded reference is dropped; only whether the bytes parse counts here.
		entry_ref ref;
		return DecodeRef(data, size, &ref);
	}
	return true;
}

std::string
EncodeRef(const entry_ref& ref)
{
	std::string out;
	MessageWriter writer(&out);
	writer.Put(int64(ref.device));
	writer.Put(int64(ref.directory));
	// The length goes ahead of the text because no terminator is written; GetText reads the pair
	// back.
	writer.Put(uint32(ref.name.size()));
	writer.PutBytes(ref.name.data(), ref.name.size());
	writer.Put(uint32(ref.directoryPath.size()));
	writer.PutBytes(ref.directoryPath.data(), ref.directoryPath.size());
	return out;
}

namespace {

	bool GetText(MessageReader& reader, std::string* text)
	{
		uint32 length;
		if (!reader.Get(&length) || !reader.GetString(length, text))
			return false;
		// Names and paths travel as C strings later; an embedded NUL would cut them.
		return text->find('\0') == std::string::npos;
	}

} // namespace

bool
DecodeRef(const void* data, size_t size, entry_ref* ref)
{
	MessageReader reader(static_cast<const uint8*>(data), size);
	int64 device;
	int64 directory;
	// Decoding into a local leaves the caller's ref untouched on failure.
	entry_ref result;
	if (!reader.Get(&device) || !reader.Get(&directory) || !GetText(reader, &result.name)
	    || !GetText(reader, &result.directoryPath) || reader.Remaining() != 0)
		return false;
	result.device = dev_t(device);
	result.directory = ino_t(directory);
	*ref = std::move(result);
	return true;
}

std::string
EncodeMessenger(int32 looperToken, int32 handlerToken, LooperTarget target)
{
	std::string out;
	MessageWriter writer(&out);
	writer.Put(looperToken);
	writer.Put(handlerToken);
	// Two 4-byte tokens and this byte make the 9 of kMessengerSize, the length IsValid demands.
	writer.Put(uint8(target == LooperTarget::kPreferredHandler ? 1 : 0));
	return out;
}

bool
DecodeMessenger(
    const void* data, size_t size, int32* looperToken, int32* handlerToken, LooperTarget* target)
{
	MessageReader reader(static_cast<const uint8*>(data), size);
	uint8 flag;
	// The tokens go straight to the caller's variables, so they may have changed even when this
	// returns false; target is set on success only.
	if (!reader.Get(looperToken) || !reader.Get(handlerToken) || !reader.Get(&flag)
	    || reader.Remaining() != 0)
		return false;
	*target = flag != 0 ? LooperTarget::kPreferredHandler : LooperTarget::kLooper;
	return true;
}

} // namespace MessageValues
