/*
 * Splits the bytes of a vCard file into logical lines, joining the physical lines that belong to
 * one property. PeekPhysical shows the next physical line without moving and NextPhysical consumes
 * it, so Next can look at a line before deciding that it is a continuation. It joins folded lines,
 * quoted-printable soft breaks and base64 data that runs on without folding.
 */
#include "vcard/VCardLines.h"

namespace {

char
Upper(char c)
{
	return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The part before the value: up to the first ':' outside quotes.
std::string_view
Head(std::string_view line)
{
	// A colon inside quotes belongs to a parameter: for TEL;X="a:b":1 the head is TEL;X="a:b".
	bool quoted = false;
	for (size_t at = 0; at < line.size(); at++) {
		if (line[at] == '"')
			quoted = !quoted;
		else if (line[at] == ':' && !quoted)
			return line.substr(0, at);
	}
	return line;
}

bool
HeadMentions(std::string_view line, std::string_view word)
{
	std::string_view head = Head(line);
	// Equal sizes mean that no colon was found, so the line has no value and cannot announce an
	// encoding. word must be given in upper case, because only the head is converted.
	if (head.size() == line.size() || head.size() < word.size())
		return false;
	for (size_t at = 0; at + word.size() <= head.size(); at++) {
		size_t matched = 0;
		while (matched < word.size() && Upper(head[at + matched]) == word[matched])
			matched++;
		if (matched == word.size())
			return true;
	}
	return false;
}

bool
IsBase64Line(std::string_view line)
{
	if (line.empty())
		return false;
	for (char c : line) {
		bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
		    || c == '+' || c == '/' || c == '=' || c == ' ' || c == '\t';
		if (!base64)
			return false;
	}
	return true;
}

} // namespace

VCardLines::VCardLines(std::string_view bytes, size_t maxLineBytes)
    : fBytes(bytes)
    , fMaxLineBytes(maxLineBytes)
{ }

bool
VCardLines::PeekPhysical(std::string_view* line) const
{
	if (fAt >= fBytes.size())
		return false;
	size_t end = fBytes.find_first_of("\r\n", fAt);
	if (end == std::string_view::npos)
		end = fBytes.size();
	*line = fBytes.substr(fAt, end - fAt);
	return true;
}

bool
VCardLines::NextPhysical(std::string_view* line)
{
	if (!PeekPhysical(line))
		return false;
	fAt += line->size();
	// CR LF, a lone CR and a lone LF each end exactly one line, which keeps fNumber in step with
	// the text.
	if (fAt < fBytes.size() && fBytes[fAt] == '\r') {
		fAt++;
		if (fAt < fBytes.size() && fBytes[fAt] == '\n')
			fAt++;
	} else if (fAt < fBytes.size() && fBytes[fAt] == '\n') {
		fAt++;
	}
	fNumber++;
	return true;
}

void
VCardLines::Append(std::string* line, std::string_view part, bool* tooLong) const
{
	// Once the limit is passed the text is dropped and the flag stays set. Next still consumes the
	// remaining continuation lines, so reading resumes at the following property.
	if (*tooLong || line->size() + part.size() > fMaxLineBytes) {
		*tooLong = true;
		line->clear();
		return;
	}
	line->append(part);
}

bool
VCardLines::Next(std::string* line, int32* number, bool* tooLong)
{
	std::string_view physical;
	line->clear();
	*tooLong = false;
	if (!NextPhysical(&physical))
		return false;
	*number = fNumber;
	Append(line, physical, tooLong);
	bool quotedPrintable = HeadMentions(physical, "QUOTED-PRINTABLE");
	bool base64 = HeadMentions(physical, "BASE64");
	std::string_view next;
	while (PeekPhysical(&next)) {
		// After a soft break a leading blank is part of the value and is kept; otherwise it is the
		// fold mark and is removed.
		bool softBreak = quotedPrintable && !physical.empty() && physical.back() == '=';
		if (!next.empty() && (next[0] == ' ' || next[0] == '\t') && !softBreak)
			next.remove_prefix(1);
		else if (!softBreak && !(base64 && IsBase64Line(next)))
			break;
		NextPhysical(&physical);
		// The decoder takes "=" before a line break for a soft break.
		if (softBreak)
			Append(line, "\n", tooLong);
		Append(line, next, tooLong);
		// The next round looks for a trailing "=" on the piece just added.
		physical = next;
	}
	return true;
}
