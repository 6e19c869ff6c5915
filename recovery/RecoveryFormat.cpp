/*
 * Turns a RecoveryRecord and its owner text into bytes and back. Encode appends the entries in a
 * fixed order; Decode accepts them in any order. For decoding, a Decoder cuts one entry after
 * another off the front of the bytes, files each by its key and finally checks that nothing
 * required is absent. The first failure stores its reason and ends the walk, when record and owner
 * may already be partly filled.
 */
#include "recovery/RecoveryFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace {

const char* const kOwnerKey = "owner";
const char* const kFileKey = "file";
const char* const kColoursKey = "colours";
const std::string_view kEnd = "end\n";
constexpr size_t kMaxPathSize = 4096;
constexpr size_t kMaxLengthDigits = 7;

// The length counts the bytes of the value without the closing line end: key "file" with value
// "/a" becomes "file 2", a line end, "/a" and another line end.
void
AddEntry(std::string* out, const char* key, std::string_view value)
{
	*out += key;
	*out += ' ';
	*out += std::to_string(value.size());
	*out += '\n';
	out->append(value);
	*out += '\n';
}

// Gives nine decimal numbers between single blanks, red, green and blue of each colour in turn,
// the exact shape ParseColours expects.
std::string
ColoursText(const RecoveryRecord& record)
{
	std::string text;
	for (const RecoveryColour& colour : record.colours) {
		for (uint8 component : { colour.red, colour.green, colour.blue }) {
			if (!text.empty())
				text += ' ';
			text += std::to_string(component);
		}
	}
	return text;
}

// A whole word of decimal digits, no sign, no blanks, within limit.
template <typename Number>
bool
ParseNumber(std::string_view text, Number limit, Number* number)
{
	if (text.empty()
	    || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
		return false;
	// A number too large for the type comes back as an error, so it cannot wrap round to a value
	// within limit.
	auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
	return error == std::errc() && end == text.data() + text.size() && *number <= limit;
}

// The words of text between single blanks; empty words count.
std::vector<std::string_view>
Words(std::string_view text)
{
	// Two blanks in a row yield an empty word, which ParseNumber refuses, so colours with doubled,
	// leading or trailing blanks count as damaged.
	std::vector<std::string_view> words;
	size_t start = 0;
	for (;;) {
		size_t blank = text.find(' ', start);
		words.push_back(
		    text.substr(start, blank == std::string_view::npos ? blank : blank - start));
		if (blank == std::string_view::npos)
			return words;
		start = blank + 1;
	}
}

// One line of plain ASCII text.
bool
IsPlainLine(std::string_view text, size_t limit)
{
	return !text.empty() && text.size() <= limit
	    && std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 127; });
}

bool
ParseColours(std::string_view text, RecoveryRecord* record)
{
	std::vector<std::string_view> words = Words(text);
	if (words.size() != 3 * size_t(RecoveryRecord::kColourCount))
		return false;
	// All nine numbers are parsed before any is stored, so a bad one leaves the record's colours
	// untouched.
	uint32 components[3 * RecoveryRecord::kColourCount];
	for (size_t i = 0; i < words.size(); i++) {
		if (!ParseNumber<uint32>(words[i], 255, &components[i]))
			return false;
	}
	// Colour i takes three numbers from 3 * i on, so colour 1 takes numbers 3, 4 and 5.
	for (size_t i = 0; i < size_t(RecoveryRecord::kColourCount); i++) {
		record->colours[i] = RecoveryColour { uint8(components[3 * i]),
			uint8(components[3 * i + 1]), uint8(components[3 * i + 2]) };
	}
	return true;
}

// Only absolute paths pass. Bytes outside ASCII and line ends are allowed, because a file name may
// hold them; a zero byte would cut the path short as a C string.
bool
IsPlainPath(std::string_view text)
{
	return !text.empty() && text[0] == '/' && text.size() <= kMaxPathSize
	    && text.find('\0') == std::string_view::npos;
}

// A key fit to be named in a message: short printable ASCII.
std::string
Printable(std::string_view key)
{
	bool plain = !key.empty() && key.size() <= 32
	    && std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 127; });
	return plain ? "\"" + std::string(key) + "\"" : "an unreadable one";
}

// Walks the entries of a file one by one and remembers which it has seen.
struct Decoder {
	// A view into the caller's bytes, as are the keys and values cut from it, so those bytes must
	// outlive the decoder.
	std::string_view rest;
	RecoveryRecord* record;
	std::string* owner;
	std::string* why;
	bool seenOwner = false;
	bool seenFile = false;
	bool seenColours = false;
	bool seenField[kPersonFieldCount] = {};

	// Returns false every time, so that a check can record its reason and leave in one statement.
	bool Fail(const std::string& reason)
	{
		*why = reason;
		return false;
	}

	bool NextEntry(std::string_view* key, std::string_view* value)
	{
		size_t lineEnd = rest.find('\n');
		if (lineEnd == std::string_view::npos)
			return Fail("it is cut short");
		std::string_view line = rest.substr(0, lineEnd);
		size_t blank = line.find(' ');
		if (blank == std::string_view::npos)
			return Fail("an entry has no length");
		*key = line.substr(0, blank);
		std::string_view digits = line.substr(blank + 1);
		size_t length = 0;
		// The digit count is tested too, so a length padded with zeros to eight digits is refused
		// even if its value is small.
		if (digits.size() > kMaxLengthDigits
		    || !ParseNumber<size_t>(digits, RecoveryFormat::kMaxValueSize, &length))
			return Fail("the entry " + Printable(*key) + " has a damaged length");
		rest.remove_prefix(lineEnd + 1);
		// The extra byte is the line end after the value: a length of 2 needs three bytes left.
		// This check must come before rest[length] is read.
		if (rest.size() < length + 1)
			return Fail("it is cut short");
		if (rest[length] != '\n')
			return Fail("the entry " + Printable(*key) + " does not end where its length says");
		*value = rest.substr(0, length);
		rest.remove_prefix(length + 1);
		return true;
	}

	// Values are stored before the verdict on them is known; that is harmless because a failed
	// decode leaves the record without meaning anyway.
	bool Take(std::string_view key, std::string_view value)
	{
		bool* seen = nullptr;
		bool good = false;
		int32 field = PersonFieldIndex(std::string(key).c_str());
		if (key == kOwnerKey) {
			seen = &seenOwner;
			good = IsPlainLine(value, RecoveryFormat::kMaxOwnerSize);
			*owner = std::string(value);
		} else if (key == kFileKey) {
			seen = &seenFile;
			good = IsPlainPath(value);
			record->path = std::string(value);
		} else if (key == kColoursKey) {
			seen = &seenColours;
			good = ParseColours(value, record);
		} else if (field >= 0) {
			seen = &seenField[field];
			good = value.find('\0') == std::string_view::npos;
			record->fields[field] = std::string(value);
		} else {
			return Fail("it holds an unknown entry, " + Printable(key));
		}
		// Tested before the damage check, so a repeated key is reported as a repeat even when its
		// second value is bad.
		if (*seen)
			return Fail("the entry " + Printable(key) + " comes twice");
		*seen = true;
		return good || Fail("the entry " + Printable(key) + " is damaged");
	}

	// A missing "file" entry is no error: the path then stays empty, as for a person without a
	// file. A field without text still needs its entry, with length 0.
	bool Complete()
	{
		if (!seenOwner)
			return Fail("it names no owner");
		if (!seenColours)
			return Fail("it holds no colours");
		for (int32 field = 0; field < kPersonFieldCount; field++) {
			if (!seenField[field])
				return Fail(std::string("it lacks the field ") + kPersonAttributes[field]);
		}
		return true;
	}

	bool Run()
	{
		// The line end belongs to the comparison, so a first line that merely begins with the
		// expected text does not pass.
		std::string first = std::string(RecoveryFormat::kFirstLine) + "\n";
		if (rest.substr(0, first.size()) != first)
			return Fail("it is not a recovery file of this version");
		rest.remove_prefix(first.size());
		// The end mark is looked for only where an entry would start, so a value containing "end"
		// on a line of its own does not stop the walk. When the bytes run out before the mark,
		// NextEntry reports them as cut short.
		while (rest.substr(0, kEnd.size()) != kEnd) {
			std::string_view key;
			std::string_view value;
			if (!NextEntry(&key, &value) || !Take(key, value))
				return false;
		}
		if (rest.size() != kEnd.size())
			return Fail("bytes follow its end");
		return Complete();
	}
};

} // namespace

std::string
RecoveryFormat::Encode(const RecoveryRecord& record, const std::string& owner)
{
	std::string bytes = std::string(kFirstLine) + "\n";
	AddEntry(&bytes, kOwnerKey, owner);
	// An empty path is left out because decoding refuses an empty "file" value.
	if (!record.path.empty())
		AddEntry(&bytes, kFileKey, record.path);
	AddEntry(&bytes, kColoursKey, ColoursText(record));
	for (int32 field = 0; field < kPersonFieldCount; field++)
		AddEntry(&bytes, kPersonAttributes[field], record.fields[field]);
	bytes += kEnd;
	return bytes;
}

status_t
RecoveryFormat::Decode(
    std::string_view bytes, RecoveryRecord* record, std::string* owner, std::string* why)
{
	*record = RecoveryRecord();
	owner->clear();
	why->clear();
	if (bytes.size() > kMaxFileSize) {
		*why = "it is far too large";
		return B_BAD_DATA;
	}
	Decoder decoder { bytes, record, owner, why };
	return decoder.Run() ? B_OK : B_BAD_DATA;
}
