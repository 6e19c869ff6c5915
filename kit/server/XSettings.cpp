/*
 * Turns the bytes of an XSETTINGS property into two maps and answers lookups from them. Parse
 * walks the list with a Reader, which holds the offset and the byte order; entries follow each
 * other without an index, so each must be read to its end to find the next. A failed read gives up
 * the whole list for an empty XSettings. Blinking then reads two of the settings over the
 * defaults.
 */
#include "XSettings.h"

namespace {

enum SettingType : uint8 {
	kInteger = 0,
	kString = 1,
	kColour = 2,
};

// Reads the list in the byte order its first byte names.
class Reader {
public:
	explicit Reader(const std::string& bytes)
	    : fBytes(bytes)
	{ }

	bool Begin()
	{
		if (fBytes.empty())
			return false;
		// 'B' (MSBFirst) or 'l' (LSBFirst), as the X protocol names them.
		if (fBytes[0] == 1 || fBytes[0] == 'B')
			fBigEndian = true;
		else if (fBytes[0] != 0 && fBytes[0] != 'l')
			return false;
		fOffset = 4;
		return true;
	}

	bool Skip(size_t count)
	{
		if (count > fBytes.size() - fOffset)
			return false;
		fOffset += count;
		return true;
	}

	bool Card8(uint8* value)
	{
		if (fOffset + 1 > fBytes.size())
			return false;
		*value = uint8(fBytes[fOffset++]);
		return true;
	}

	bool Card16(uint16* value)
	{
		uint32 wide = 0;
		if (!_Read(2, &wide))
			return false;
		*value = uint16(wide);
		return true;
	}

	bool Card32(uint32* value) { return _Read(4, value); }

	// Text padded to a multiple of four bytes.
	bool Text(size_t length, std::string* text)
	{
		// Five bytes of text take (5 + 3) & ~3 = 8 in the list. The text gets its true length, the
		// offset passes the padding.
		size_t padded = (length + 3) & ~size_t(3);
		if (length > fBytes.size() || padded > fBytes.size() - fOffset)
			return false;
		text->assign(fBytes, fOffset, length);
		fOffset += padded;
		return true;
	}

private:
	bool _Read(size_t size, uint32* value)
	{
		if (size > fBytes.size() - fOffset)
			return false;
		uint32 result = 0;
		for (size_t i = 0; i < size; i++) {
			// The most significant byte is taken first, wherever it lies. The little-endian pair
			// 2c 01 is read from index 1, then 0, giving 0x012c = 300.
			size_t at = fBigEndian ? i : size - 1 - i;
			result = (result << 8) | uint8(fBytes[fOffset + at]);
		}
		fOffset += size;
		*value = result;
		return true;
	}

	// A reference, so the string must outlive the reader.
	const std::string& fBytes;
	size_t fOffset = 0;
	bool fBigEndian = false;
};

} // namespace

XSettings
XSettings::Parse(const std::string& bytes)
{
	Reader reader(bytes);
	uint32 serial = 0, count = 0;
	if (!reader.Begin() || !reader.Card32(&serial) || !reader.Card32(&count))
		return XSettings();
	XSettings settings;
	for (uint32 i = 0; i < count; i++) {
		uint8 type = 0;
		uint16 nameLength = 0;
		std::string name;
		uint32 changed = 0;
		// The skipped byte pads the type; changed is read only to get past it.
		if (!reader.Card8(&type) || !reader.Skip(1) || !reader.Card16(&nameLength)
		    || !reader.Text(nameLength, &name) || !reader.Card32(&changed))
			return XSettings();
		uint32 value = 0;
		std::string text;
		switch (type) {
		case kInteger:
			if (!reader.Card32(&value))
				return XSettings();
			// A name that comes twice keeps its last value.
			settings.fIntegers[name] = int32(value);
			break;
		case kString:
			if (!reader.Card32(&value) || !reader.Text(value, &text))
				return XSettings();
			settings.fStrings[name] = text;
			break;
		case kColour:
			// Colours are not kept, but must be stepped over for the next entry to be found.
			if (!reader.Skip(8))
				return XSettings();
			break;
		default:
			// The length of an unknown type's value is unknown too.
			return XSettings();
		}
	}
	return settings;
}

std::optional<int32>
XSettings::Integer(const std::string& name) const
{
	auto found = fIntegers.find(name);
	if (found == fIntegers.end())
		return std::nullopt;
	return found->second;
}

std::optional<std::string>
XSettings::String(const std::string& name) const
{
	auto found = fStrings.find(name);
	if (found == fStrings.end())
		return std::nullopt;
	return found->second;
}

CaretBlinking
XSettings::Blinking() const
{
	CaretBlinking blinking;
	if (std::optional<int32> blinks = Integer("Net/CursorBlink"))
		blinking.blinks = *blinks != 0;
	// In seconds; none stops the blinking, as in the desktop's toolkits,
	// and a day is as good as for ever.
	if (std::optional<int32> timeout = Integer("Gtk/CursorBlinkTimeout")) {
		// 10 becomes 10000000 microseconds. A negative number fits no branch and leaves the
		// default.
		if (*timeout == 0)
			blinking.blinks = false;
		else if (*timeout > 86400)
			blinking.timeout = 0;
		else if (*timeout > 0)
			blinking.timeout = bigtime_t(*timeout) * 1000000;
	}
	return blinking;
}
