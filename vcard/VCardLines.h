// The content lines of vCard bytes: physical lines (ended by CRLF, LF or a
// lone CR) joined where a line begins with a blank or tab (the blank
// dropped), where a quoted-printable value ends in a soft break "=", and
// where a 2.1 base64 value runs on over lines of its own. Each line knows
// the number of the physical line it starts on. It does not parse what
// the lines say beyond finding those three cases.
#pragma once

#include <string>
#include <string_view>

#include <support/SupportDefs.h>

class VCardLines {
public:
	// A line longer than maxLineBytes comes back empty with tooLong set;
	// its continuation lines are consumed with it.
	VCardLines(std::string_view bytes, size_t maxLineBytes);

	// False after the last line.
	bool Next(std::string* line, int32* number, bool* tooLong);

private:
	bool NextPhysical(std::string_view* line);
	bool PeekPhysical(std::string_view* line) const;
	void Append(std::string* line, std::string_view part, bool* tooLong) const;

	std::string_view fBytes;
	size_t fAt = 0;
	int32 fNumber = 0;
	size_t fMaxLineBytes;
};
