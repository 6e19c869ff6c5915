// Little-endian byte coding for flattened messages: a writer that appends
// to a string and a reader that never reads past its end.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include <support/SupportDefs.h>

// Turns integers into little-endian bytes and back on a host of either order, since both sides
// work by shifting and never by copying an integer's memory. The writer appends to a string its
// caller owns; the reader walks borrowed bytes with one position, which moves only when a read
// succeeds.
class MessageWriter {
public:
	explicit MessageWriter(std::string* out)
	    : fOut(out)
	{ }

	template <typename T> void Put(T value)
	{
		static_assert(std::is_integral_v<T>);
		// The lowest byte goes first: a uint32 0x01020304 is stored as 04 03 02 01.
		for (size_t i = 0; i < sizeof(T); i++)
			fOut->push_back(char(uint8(uint64(value) >> (8 * i))));
	}
	void PutBytes(const void* data, size_t size)
	{
		fOut->append(static_cast<const char*>(data), size);
	}

private:
	std::string* fOut;
};

class MessageReader {
public:
	MessageReader(const uint8* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{ }

	size_t Remaining() const { return fSize - fPosition; }
	size_t Position() const { return fPosition; }
	const uint8* Current() const { return fData + fPosition; }

	// On too short an input both value and position stay as they were.
	template <typename T> bool Get(T* value)
	{
		static_assert(std::is_integral_v<T>);
		if (Remaining() < sizeof(T))
			return false;
		uint64 result = 0;
		for (size_t i = 0; i < sizeof(T); i++)
			result |= uint64(fData[fPosition + i]) << (8 * i);
		*value = T(result);
		fPosition += sizeof(T);
		return true;
	}
	bool GetBytes(size_t size, const uint8** bytes)
	{
		// Comparing with what remains, rather than adding size to the position, cannot wrap around
		// for a huge size.
		if (Remaining() < size)
			return false;
		*bytes = fData + fPosition;
		fPosition += size;
		return true;
	}
	bool GetString(size_t size, std::string* out)
	{
		const uint8* bytes;
		if (!GetBytes(size, &bytes))
			return false;
		out->assign(reinterpret_cast<const char*>(bytes), size);
		return true;
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fPosition = 0;
};
