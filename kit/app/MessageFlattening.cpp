// Flattening of messages to the layout in docs/message-format.md, and the
// reader that takes any bytes apart without trusting a single count.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

#include <app/Message.h>
#include <app/MessageCoding.h>
#include <app/MessageField.h>
#include <app/MessageValues.h>

namespace {

// Writes a message as a fixed header and a body of fields, and rebuilds one from bytes that may be
// damaged. Flattening builds the whole result in a string through _FlattenAs and _FlattenTo before
// it is copied or written out. On the way back, ParseMessage, ParseField, ParseValues and
// CheckValue check the bytes, recursing for nested messages, before the message takes over the
// fields. Input from a descriptor or FILE is first gathered by ReadFlattened.
// MessageValues::Reordered converts values between host order and the little-endian bytes.
// Printing works from the stored values.
constexpr char kMagic[4] = { 'Z', 'M', 'S', 'G' };
constexpr uint16 kVersion = 1;
// Magic 4, version 2, flags 2, then what, field count and body size at 4 each make 20. ParseHeader
// and _FlattenTo must keep to the same sum.
constexpr size_t kHeaderSize = 20;
constexpr uint8 kFieldFixedSize = 0x01;
// The smallest field: name length, type, flags, count and one value size.
constexpr size_t kMinFieldSize = 2 + 4 + 1 + 4 + 4;
constexpr size_t kValueSizeBytes = 4;
constexpr size_t kReadChunk = size_t(64) * 1024;

typedef std::vector<std::unique_ptr<BMessage::Field>> FieldList;

// Declared ahead because the parsers form a circle: CheckValue calls back into ParseMessage for a
// nested message.
status_t ParseMessage(const uint8* data, size_t size, int32 depth, uint32* what, FieldList* fields,
    int32* nesting, size_t* used);

// The version is judged before the rest is read, so another version gets its own error even if its
// header goes on differently. Input too short for the magic counts as no message at all.
status_t
ParseHeader(MessageReader& reader, uint32* what, uint32* fieldCount, uint32* bodySize)
{
	const uint8* magic;
	if (!reader.GetBytes(sizeof(kMagic), &magic) || memcmp(magic, kMagic, sizeof(kMagic)) != 0)
		return B_NOT_A_MESSAGE;
	uint16 version;
	uint16 flags;
	if (!reader.Get(&version))
		return B_BAD_DATA;
	if (version != kVersion)
		return B_UNSUPPORTED_VERSION;
	if (!reader.Get(&flags) || flags != 0 || !reader.Get(what) || !reader.Get(fieldCount)
	    || !reader.Get(bodySize))
		return B_BAD_DATA;
	return B_OK;
}

// Checks one value; for a nested message also gives its own nesting.
status_t
CheckValue(type_code type, const uint8* bytes, size_t size, int32 depth, int32* childDepth)
{
	if (type != B_MESSAGE_TYPE)
		return MessageValues::IsValid(type, bytes, size) ? B_OK : B_BAD_DATA;
	uint32 what;
	size_t used = 0;
	// Whatever is wrong inside, the outer message is damaged.
	status_t status = ParseMessage(bytes, size, depth + 1, &what, nullptr, childDepth, &used);
	// A nested message must fill its value exactly; bytes left over after it are damage.
	return status == B_OK && used == size ? B_OK : B_BAD_DATA;
}

status_t
ParseValues(MessageReader& reader, type_code type, uint8 flags, int32 depth, int32* nesting,
    BMessage::Field* field)
{
	// With 40 bytes left after the count, at most 10 values can follow, so a count of 11 fails
	// before anything is reserved. Zero is refused, so a parsed field has at least one value.
	uint32 count;
	// Every value takes at least its size word, which bounds any reservation.
	if (!reader.Get(&count) || count == 0 || count > reader.Remaining() / kValueSizeBytes)
		return B_BAD_DATA;
	if (field != nullptr)
		field->values.reserve(count);
	size_t firstSize = 0;
	for (uint32 i = 0; i < count; i++) {
		uint32 size;
		const uint8* bytes;
		if (!reader.Get(&size) || !reader.GetBytes(size, &bytes))
			return B_BAD_DATA;
		// The fixed-size flag is a promise about the whole array, so each later value is held to
		// the first one's size.
		if (i == 0)
			firstSize = size;
		else if ((flags & kFieldFixedSize) != 0 && size != firstSize)
			return B_BAD_DATA;
		int32 childDepth = 0;
		status_t status = CheckValue(type, bytes, size, depth, &childDepth);
		if (status != B_OK)
			return status;
		// A child without messages of its own has depth 0 and makes this message's nesting 1. The
		// maximum is kept across all fields.
		if (type == B_MESSAGE_TYPE)
			*nesting = std::max(*nesting, childDepth + 1);
		// When only checking, the value has been verified by now and there is nothing to store.
		if (field == nullptr)
			continue;
		field->values.emplace_back(reinterpret_cast<const char*>(bytes), size);
		if (type == B_MESSAGE_TYPE)
			field->depths.push_back(childDepth);
	}
	return B_OK;
}

status_t
ParseField(MessageReader& reader, int32 depth, std::unordered_set<std::string_view>& names,
    int32* nesting, FieldList* fields)
{
	uint16 nameLength;
	const uint8* nameBytes;
	if (!reader.Get(&nameLength) || !reader.GetBytes(nameLength, &nameBytes))
		return B_BAD_DATA;
	// A view into the input, as are the entries of names, so the bytes must outlive the parse. The
	// field makes its own copy of the name below.
	std::string_view name(reinterpret_cast<const char*>(nameBytes), nameLength);
	// Names are C strings to every caller, and each appears once.
	if (name.find('\0') != std::string_view::npos || !names.insert(name).second)
		return B_BAD_DATA;
	type_code type;
	uint8 flags;
	// Unknown flag bits are refused rather than dropped. B_ANY_TYPE is the wildcard of lookups and
	// so cannot be the type of a field.
	if (!reader.Get(&type) || !reader.Get(&flags) || (flags & ~kFieldFixedSize) != 0
	    || type == B_ANY_TYPE)
		return B_BAD_DATA;
	std::unique_ptr<BMessage::Field> field;
	if (fields != nullptr) {
		field = std::make_unique<BMessage::Field>();
		field->name = name;
		field->type = type;
		field->fixedSize = (flags & kFieldFixedSize) != 0;
	}
	status_t status = ParseValues(reader, type, flags, depth, nesting, field.get());
	if (status == B_OK && fields != nullptr)
		fields->push_back(std::move(field));
	return status;
}

// Reads one message from the start of the bytes. With fields null it only
// checks them, so nested messages are not copied at every level.
status_t
ParseMessage(const uint8* data, size_t size, int32 depth, uint32* what, FieldList* fields,
    int32* nesting, size_t* used)
{
	// This bounds the recursion: the outermost message has depth 0, so depth 64 is still read and
	// 65 is refused.
	if (depth > BMessage::kMaxNesting)
		return B_BAD_DATA;
	MessageReader reader(data, size);
	uint32 fieldCount;
	uint32 bodySize;
	status_t status = ParseHeader(reader, what, &fieldCount, &bodySize);
	if (status != B_OK)
		return status;
	const uint8* body;
	// The smallest field takes 15 bytes, so a body of 45 can hold at most 3. Checking this first
	// keeps the reservation below in proportion to the input.
	if (!reader.GetBytes(bodySize, &body) || fieldCount > bodySize / kMinFieldSize)
		return B_BAD_DATA;
	// A reader of its own confines the fields to the announced body, so none can run on into bytes
	// behind the message.
	MessageReader bodyReader(body, bodySize);
	std::unordered_set<std::string_view> names;
	if (fields != nullptr)
		fields->reserve(fieldCount);
	*nesting = 0;
	for (uint32 i = 0; i < fieldCount; i++) {
		status = ParseField(bodyReader, depth, names, nesting, fields);
		if (status != B_OK)
			return status;
	}
	// The fields must use up the body exactly, or the count and the size contradict each other.
	if (bodyReader.Remaining() != 0)
		return B_BAD_DATA;
	*used = kHeaderSize + bodySize;
	return B_OK;
}

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// is an error, as retrying it could loop forever.
status_t
WriteAll(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return written < 0 ? BStatusFromErrno(errno) : B_IO_ERROR;
		data += written;
		size -= size_t(written);
	}
	return B_OK;
}

typedef std::function<ssize_t(void* buffer, size_t size)> ReadFunction;

// Reads up to size bytes; fewer only at the end of the input.
status_t
ReadUpTo(const ReadFunction& read, std::string* out, size_t size)
{
	while (size > 0) {
		// Grow only by what arrived, so a lying size cannot reserve memory.
		size_t chunk = std::min(size, kReadChunk);
		size_t start = out->size();
		out->resize(start + chunk);
		ssize_t got = read(out->data() + start, chunk);
		if (got < 0) {
			out->resize(start);
			return BStatusFromErrno(errno);
		}
		// Cuts the string back to what was really read, so its size is a true count of bytes. For
		// 150000 bytes with full reads, the chunks are 65536, 65536 and 18928.
		out->resize(start + size_t(got));
		// The end of input is not an error here; the caller has to compare sizes to notice it.
		if (got == 0)
			return B_OK;
		size -= size_t(got);
	}
	return B_OK;
}

// Reads exactly one flattened message: the header, then as many bytes as
// it announces.
status_t
ReadFlattened(const ReadFunction& read, std::string* bytes)
{
	status_t status = ReadUpTo(read, bytes, kHeaderSize);
	if (status != B_OK)
		return status;
	// Fewer than 4 bytes, or none, give B_NOT_A_MESSAGE; a right magic with a header cut short
	// gives B_BAD_DATA.
	if (bytes->size() < sizeof(kMagic) || memcmp(bytes->data(), kMagic, sizeof(kMagic)) != 0)
		return B_NOT_A_MESSAGE;
	if (bytes->size() < kHeaderSize)
		return B_BAD_DATA;
	MessageReader reader(reinterpret_cast<const uint8*>(bytes->data()), bytes->size());
	uint32 what;
	uint32 fieldCount;
	uint32 bodySize;
	status = ParseHeader(reader, &what, &fieldCount, &bodySize);
	if (status != B_OK)
		return status;
	// Appending may move the string's storage, so the reader above must not be used after this. No
	// byte past the body is requested.
	status = ReadUpTo(read, bytes, bodySize);
	if (status != B_OK)
		return status;
	return bytes->size() == kHeaderSize + bodySize ? B_OK : B_BAD_DATA;
}

} // namespace

// Must match what _FlattenTo writes. One field "a" with a single int32 takes 2+1+4+1+4 for the
// field and 4+4 for the value, so 20, and 40 with the header.
ssize_t
BMessage::FlattenedSize() const
{
	size_t size = kHeaderSize;
	for (const auto& field : fFields) {
		size += 2 + field->name.size() + 4 + 1 + 4;
		for (const std::string& value : field->values)
			size += kValueSizeBytes + value.size();
	}
	return ssize_t(size);
}

void
BMessage::_FlattenTo(std::string* out, std::endian host) const
{
	size_t start = out->size();
	out->reserve(start + size_t(FlattenedSize()));
	MessageWriter writer(out);
	writer.PutBytes(kMagic, sizeof(kMagic));
	writer.Put(kVersion);
	writer.Put(uint16(0));
	writer.Put(what);
	writer.Put(uint32(fFields.size()));
	// The body size leaves out the header, which is how the parser counts it.
	writer.Put(uint32(FlattenedSize() - ssize_t(kHeaderSize)));
	for (const auto& field : fFields) {
		writer.Put(uint16(field->name.size()));
		writer.PutBytes(field->name.data(), field->name.size());
		writer.Put(field->type);
		writer.Put(uint8(field->fixedSize ? kFieldFixedSize : 0));
		writer.Put(uint32(field->values.size()));
		for (const std::string& value : field->values) {
			// The size is written before the reordering, which therefore has to keep the length
			// unchanged.
			writer.Put(uint32(value.size()));
			std::string flat = MessageValues::Reordered(
			    field->type, value.data(), value.size(), host, std::endian::little);
			writer.PutBytes(flat.data(), flat.size());
		}
	}
}

status_t
BMessage::Flatten(std::string* out) const
{
	return _FlattenAs(std::endian::native, out);
}

status_t
BMessage::_FlattenAs(std::endian host, std::string* out) const
{
	if (out == nullptr)
		return B_BAD_VALUE;
	// The header has 32 bits for the body size. A larger message is refused before out is cleared,
	// so out keeps its content.
	if (uint64(FlattenedSize()) - kHeaderSize > UINT32_MAX)
		return B_NO_MEMORY;
	out->clear();
	_FlattenTo(out, host);
	return B_OK;
}

status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == nullptr || size < FlattenedSize())
		return B_BAD_VALUE;
	// Built apart from the buffer, so a failure leaves the buffer untouched. Room beyond the
	// flattened size is not written.
	std::string bytes;
	status_t status = Flatten(&bytes);
	if (status == B_OK)
		std::copy(bytes.begin(), bytes.end(), buffer);
	return status;
}

status_t
BMessage::Flatten(int fd, ssize_t* size) const
{
	std::string bytes;
	status_t status = Flatten(&bytes);
	// If writing fails midway, part of the message may already have gone out, and size is not set.
	if (status == B_OK)
		status = WriteAll(fd, bytes.data(), bytes.size());
	if (status == B_OK && size != nullptr)
		*size = ssize_t(bytes.size());
	return status;
}

status_t
BMessage::Flatten(FILE* file, ssize_t* size) const
{
	if (file == nullptr)
		return B_BAD_VALUE;
	std::string bytes;
	status_t status = Flatten(&bytes);
	if (status != B_OK)
		return status;
	// Cleared so that a failure which sets no errno is reported as B_IO_ERROR and not as some
	// older error.
	errno = 0;
	// The flush makes a full disk show here rather than at fclose.
	if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fflush(file) != 0)
		return errno != 0 ? BStatusFromErrno(errno) : B_IO_ERROR;
	if (size != nullptr)
		*size = ssize_t(bytes.size());
	return B_OK;
}

status_t
BMessage::Unflatten(const char* buffer, ssize_t size)
{
	return _UnflattenAs(std::endian::native, buffer, size);
}

status_t
BMessage::_UnflattenAs(std::endian host, const char* buffer, ssize_t size)
{
	// Emptying first means that each error below leaves an empty message. The buffer must
	// therefore not belong to this message.
	MakeEmpty();
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	uint32 newWhat = 0;
	FieldList fields;
	int32 nesting = 0;
	size_t used = 0;
	status_t status = ParseMessage(reinterpret_cast<const uint8*>(buffer), size_t(size), 0,
	    &newWhat, &fields, &nesting, &used);
	if (status != B_OK)
		return status;
	// Reordering waits until the whole input has been checked, so it only sees values that passed
	// CheckValue.
	for (auto& field : fields) {
		for (std::string& value : field->values)
			value = MessageValues::Reordered(
			    field->type, value.data(), value.size(), std::endian::little, host);
	}
	what = newWhat;
	fFields = std::move(fields);
	// The index has to be rebuilt after the fields are replaced, as its keys view the names held
	// by them.
	_IndexFields();
	return B_OK;
}

status_t
BMessage::Unflatten(int fd)
{
	std::string bytes;
	status_t status = ReadFlattened(
	    [fd](void* buffer, size_t size) {
		    // Interrupted calls are repeated here, so ReadUpTo sees a negative result only for a
		    // real error and then takes errno from it.
		    ssize_t got;
		    do
			    got = read(fd, buffer, size);
		    while (got < 0 && errno == EINTR);
		    return got;
	    },
	    &bytes);
	// The message has not been touched yet at this point, so a failed read has to empty it here.
	if (status != B_OK) {
		MakeEmpty();
		return status;
	}
	return Unflatten(bytes);
}

status_t
BMessage::Unflatten(FILE* file)
{
	if (file == nullptr)
		return B_BAD_VALUE;
	std::string bytes;
	status_t status = ReadFlattened(
	    [file](void* buffer, size_t size) {
		    size_t got = fread(buffer, 1, size, file);
		    // fread reports errors and the end of input alike as 0; ferror tells them apart. Bytes
		    // that arrived before an error are passed on first.
		    return got == 0 && ferror(file) ? ssize_t(-1) : ssize_t(got);
	    },
	    &bytes);
	if (status != B_OK) {
		MakeEmpty();
		return status;
	}
	return Unflatten(bytes);
}

// #pragma mark - Printing

namespace {

// Shows a code as four characters, highest byte first: 0x41424344 gives "ABCD" and 0x41004344
// gives "A.CD".
std::string
CodeText(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char(code >> shift);
		text.push_back(c >= 0x20 && c < 0x7f ? c : '.');
	}
	return text;
}

// Numbers are copied out with memcpy because the string's bytes are neither typed nor aligned for
// them. Types without a case show only their size.
void
PrintValue(type_code type, const std::string& value)
{
	int32 i32;
	int64 i64;
	double d;
	float f;
	switch (type) {
	case B_STRING_TYPE:
		printf("\"%s\"", value.c_str());
		return;
	case B_BOOL_TYPE:
		printf("%s", value[0] != 0 ? "true" : "false");
		return;
	case B_INT32_TYPE:
		memcpy(&i32, value.data(), sizeof(i32));
		printf("%" PRId32, i32);
		return;
	case B_INT64_TYPE:
		memcpy(&i64, value.data(), sizeof(i64));
		printf("%" PRId64, i64);
		return;
	case B_FLOAT_TYPE:
		memcpy(&f, value.data(), sizeof(f));
		printf("%g", double(f));
		return;
	case B_DOUBLE_TYPE:
		memcpy(&d, value.data(), sizeof(d));
		printf("%g", d);
		return;
	default:
		printf("(%zu bytes)", value.size());
	}
}

} // namespace

void
BMessage::PrintToStream() const
{
	printf("BMessage('%s') {\n", CodeText(what).c_str());
	for (const auto& field : fFields) {
		// Each value gets its own line, so an array of three prints its name three times, with
		// [0], [1] and [2].
		for (size_t i = 0; i < field->values.size(); i++) {
			printf("\t%s[%zu] '%s' ", field->name.c_str(), i, CodeText(field->type).c_str());
			PrintValue(field->type, field->values[i]);
			printf("\n");
		}
	}
	printf("}\n");
}
