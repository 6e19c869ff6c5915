// A what code and named fields, each an array of typed values. A message
// flattens to a byte layout of our own (docs/message-format.md) and back.
// It does not deliver itself; loopers and messengers do that.
#pragma once

#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <storage/EntryRef.h>
#include <support/Point.h>
#include <support/Rect.h>
#include <support/SupportDefs.h>

class BMessenger;

class BMessage {
public:
	uint32 what = 0;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	BMessage(BMessage&& other) noexcept;
	BMessage& operator=(BMessage&& other) noexcept;
	virtual ~BMessage();

	// Field information.
	status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
	// The index-th field (in the order fields were first added).
	status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
	    int32* countFound = nullptr) const;
	int32 CountNames(type_code type = B_ANY_TYPE) const;
	bool IsEmpty() const;
	bool HasField(const char* name, type_code type = B_ANY_TYPE) const;
	void MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);

	// Adding. A name keeps the type of its first value; adding a value of
	// another type under it fails with B_BAD_TYPE.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	    bool isFixedSize = true, int32 count = 1);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const std::string& string);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, const BMessenger& messenger);

	// Finding. The data pointer of FindData stays valid until the message
	// changes.
	status_t FindData(
	    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
	{
		return FindData(name, type, 0, data, numBytes);
	}
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, std::string* string) const;
	status_t FindString(const char* name, std::string* string) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;

	// Convenience getters with a default.
	const char* GetString(const char* name, const char* defaultValue = nullptr) const;
	bool GetBool(const char* name, bool defaultValue = false) const;
	int32 GetInt32(const char* name, int32 defaultValue) const;

	// Replacing the value at an index (0 by default).
	status_t ReplaceData(
	    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
	{
		return ReplaceData(name, type, 0, data, numBytes);
	}
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	// Flattening. Unflatten never reads past the given bytes, refuses
	// nesting deeper than kMaxNesting and never allocates more than the
	// input's size allows; on error the message is left empty.
	static constexpr int32 kMaxNesting = 64;
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(std::string* out) const;
	status_t Flatten(FILE* file, ssize_t* size = nullptr) const;
	status_t Flatten(int fd, ssize_t* size = nullptr) const;
	status_t Unflatten(const char* buffer, ssize_t size);
	status_t Unflatten(const std::string& bytes)
	{
		return Unflatten(bytes.data(), ssize_t(bytes.size()));
	}
	status_t Unflatten(FILE* file);
	status_t Unflatten(int fd);

	// Delivery bookkeeping, filled by loopers.
	bool WasDropped() const { return false; }
	bool IsSourceWaiting() const { return false; }
	void PrintToStream() const;

	struct Field;

private:
	// In the order first added; fByName finds a field by its name, so that
	// filling and reading a message of many names (a language table) takes
	// time linear in its names. Its keys view the fields' own names.
	std::vector<std::unique_ptr<Field>> fFields;
	std::unordered_map<std::string_view, Field*> fByName;

	void _IndexFields();
	Field* _Find(const char* name);
	const Field* _Find(const char* name) const;
	// Levels of messages nested below this one (0 for none).
	int32 _Depth() const;
	status_t _CheckValue(
	    type_code type, const void* data, ssize_t numBytes, std::string* value, int32* depth) const;
	status_t _AddValue(
	    const char* name, type_code type, std::string value, bool fixedSize, int32 depth);
	status_t _ReplaceValue(
	    const char* name, type_code type, int32 index, std::string value, int32 depth);
	status_t _FindAt(
	    const char* name, type_code type, int32 index, const void** data, size_t* size) const;
	void _FlattenTo(std::string* out, std::endian host = std::endian::native) const;

public:
	// Flattening and unflattening as a host of the given byte order does,
	// for tests of the byte order on any host.
	status_t _FlattenAs(std::endian host, std::string* out) const;
	status_t _UnflattenAs(std::endian host, const char* buffer, ssize_t size);
};
