// Contacts for the fault tests: full-size field texts, icons, the whole
// stored state of a Person file read back through the kit.
#pragma once

#include <cstring>
#include <ostream>
#include <string>

#include <interface/Bitmap.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>

#include "person/PersonFile.h"

namespace harden {

// The editor's limit for one field.
inline constexpr size_t kFieldLimit = 255;

// Every field of length bytes (at most the limit), different per field and
// per seed, so a value in the wrong field or of the wrong save shows.
inline PersonFieldTexts
Texts(char seed, size_t length = kFieldLimit)
{
	PersonFieldTexts texts;
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		std::string text = std::string(1, seed) + std::to_string(index) + ":";
		while (text.size() < length)
			text += char('a' + (text.size() + size_t(index)) % 26);
		texts[index] = text.substr(0, length);
	}
	return texts;
}

inline BBitmap
Icon(int32 side, uint8 fill)
{
	BBitmap icon(BRect(0, 0, side - 1, side - 1), B_CMAP8);
	uint8* bits = static_cast<uint8*>(icon.Bits());
	for (int32 i = 0; i < icon.BitsLength(); i++)
		bits[i] = uint8(fill + i % 7);
	return icon;
}

// What a Person file holds, as the program reads it.
struct ContactState {
	PersonFieldTexts texts;
	std::string large;
	std::string mini;

	bool operator==(const ContactState&) const = default;
};

// Short enough to read in a failure: each value's length and first bytes.
inline void
PrintTo(const ContactState& state, std::ostream* out)
{
	auto brief = [](const std::string& value) {
		std::string start = value.substr(0, 6);
		for (char& byte : start)
			byte = byte >= ' ' && byte <= '~' ? byte : '.';
		return std::to_string(value.size()) + ":" + start;
	};
	for (const std::string& text : state.texts)
		*out << brief(text) << " ";
	*out << "large " << brief(state.large) << " mini " << brief(state.mini);
}

inline std::string
AttributeBytes(const BNode& node, const char* name)
{
	attr_info info;
	if (node.GetAttrInfo(name, &info) != B_OK)
		return "<missing>";
	std::string value(size_t(info.size), '\0');
	ssize_t read = node.ReadAttr(name, info.type, 0, value.data(), value.size());
	return read == ssize_t(value.size()) ? value : "<unreadable>";
}

inline ContactState
ReadContact(const std::string& path)
{
	ContactState state;
	BFile file(path.c_str(), B_READ_ONLY);
	state.texts = PersonFile(&file).ReadFields();
	state.large = AttributeBytes(file, BNodeInfo::IconAttribute(B_LARGE_ICON));
	state.mini = AttributeBytes(file, BNodeInfo::IconAttribute(B_MINI_ICON));
	return state;
}

// The state a save of these values leaves.
inline ContactState
ExpectedContact(const PersonFieldTexts& texts, uint8 largeFill, uint8 miniFill)
{
	ContactState state;
	state.texts = texts;
	BBitmap large = Icon(32, largeFill);
	BBitmap mini = Icon(16, miniFill);
	state.large.assign(static_cast<const char*>(large.Bits()), 1024);
	state.mini.assign(static_cast<const char*>(mini.Bits()), 256);
	return state;
}

inline status_t
SaveContact(const std::string& path, const PersonFieldTexts& texts, uint8 largeFill, uint8 miniFill)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BBitmap large = Icon(32, largeFill);
	BBitmap mini = Icon(16, miniFill);
	return PersonFile::SaveAtomically(&file, texts, &large, &mini);
}

} // namespace harden
