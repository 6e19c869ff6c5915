/*
 * Reads vCard bytes into a list of items, each a finished card or a problem with its line number.
 * Read takes joined lines from VCardLines and hands them to a CardCollector, which gathers the
 * lines between BEGIN and END. At END, MakeCard first finds the version, because the parsing of
 * each line depends on it, and then parses, converts and checks line by line. A fault spoils only
 * its own card and reading goes on after it; too large a file or too many cards end the reading.
 */
#include "vcard/VCardReader.h"

#include "vcard/VCard21.h"
#include "vcard/VCardLines.h"
#include "vcard/VCardText.h"

namespace {

// A joined line, with the number of the physical line it starts on for use in problem reports.
struct ContentLine {
	std::string text;
	int32 number = 0;
};

bool
IsNameChar(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
	    || c == '_';
}

// The result is a view into the caller's text and lives no longer than that.
std::string_view
TrimEnd(std::string_view text)
{
	while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
		text.remove_suffix(1);
	return text;
}

// RFC 6868: ^n a line break, ^^ a caret, ^' a double quote.
std::string
DecodeCarets(std::string_view value)
{
	std::string decoded;
	for (size_t at = 0; at < value.size(); at++) {
		char next = at + 1 < value.size() ? value[at + 1] : '\0';
		// A caret before any other character stays as it is. Both characters of a pair are
		// consumed, so "^^n" becomes "^n" and not a line break.
		if (value[at] == '^' && (next == 'n' || next == 'N' || next == '^' || next == '\'')) {
			decoded += next == '^' ? '^' : next == '\'' ? '"' : '\n';
			at++;
		} else {
			decoded += value[at];
		}
	}
	return decoded;
}

// A name or a group: letters, digits, "-" (and "_", which writers use).
std::string_view
ReadName(std::string_view line, size_t* at)
{
	// When no name character stands here the result is empty and the position has not moved;
	// callers take that as an error.
	size_t start = *at;
	while (*at < line.size() && IsNameChar(line[*at]))
		(*at)++;
	return line.substr(start, *at - start);
}

bool
ReadParameterValues(std::string_view line, size_t* at, VCardVersion version,
    VCardParameter* parameter, std::string* problem)
{
	// On entry the position is at "=", and in later rounds at a comma; either is stepped over
	// first. At the end it is on the character after the last value.
	do {
		(*at)++;
		std::string value;
		// Inside quotes, ";", ":" and "," are ordinary characters, so TYPE=home,"a:b" gives the
		// two values home and a:b.
		if (*at < line.size() && line[*at] == '"') {
			size_t close = line.find('"', *at + 1);
			if (close == std::string_view::npos) {
				*problem = "a quoted parameter value has no closing quote";
				return false;
			}
			value = line.substr(*at + 1, close - *at - 1);
			*at = close + 1;
		} else {
			size_t end = line.find_first_of(";:,", *at);
			// A line that ends here is not refused yet; ParseLine then misses the ":" and reports
			// it.
			if (end == std::string_view::npos)
				end = line.size();
			value = line.substr(*at, end - *at);
			*at = end;
		}
		// Caret escapes do not exist in 2.1, so a caret there is left alone.
		parameter->values.push_back(version == VCardVersion::k21 ? value : DecodeCarets(value));
	} while (*at < line.size() && line[*at] == ',');
	return true;
}

bool
ReadParameter(std::string_view line, size_t* at, VCardVersion version, VCardProperty* property,
    std::string* problem)
{
	(*at)++;
	std::string name(ReadName(line, at));
	if (name.empty()) {
		*problem = "a parameter has no name";
		return false;
	}
	VCardParameter parameter;
	if (*at < line.size() && line[*at] == '=') {
		parameter.name = name;
		if (!ReadParameterValues(line, at, version, &parameter, problem))
			return false;
	} else {
		// A bare value, as 2.1 writes types ("TEL;HOME;VOICE").
		parameter.name = "TYPE";
		parameter.values.push_back(name);
	}
	property->parameters.push_back(std::move(parameter));
	return true;
}

// Only 2.1 decodes quoted-printable; in a 3.0 or 4.0 value a joined soft
// break ("=" and a line break) is no break at all, and one followed by a
// blank was a folded line that happened to end in "=".
std::string
WithoutSoftBreaks(const std::string& value)
{
	std::string joined;
	joined.reserve(value.size());
	for (size_t at = 0; at < value.size(); at++) {
		// A joined soft break arrives as "=" and a line feed within the value.
		if (value.compare(at, 2, "=\n") != 0) {
			joined += value[at];
			continue;
		}
		// "a=\nb" becomes "ab". In "a=\n b" the blank marks a fold, so the "=" is content and the
		// result is "a=b". The loop's own step skips the last character of the break.
		bool folded = at + 2 < value.size() && (value[at + 2] == ' ' || value[at + 2] == '\t');
		if (folded)
			joined += '=';
		at += folded ? 2 : 1;
	}
	return joined;
}

// The decoded bytes are thrown away; decoding only proves that the value is readable, so that a
// damaged one is reported on reading.
bool
CheckBinary(const VCardProperty& property, VCardVersion version, std::string* problem)
{
	std::string bytes;
	const VCardParameter* encoding = property.Parameter("ENCODING");
	if (encoding != nullptr && !encoding->values.empty()
	    && (VCardNameEquals(encoding->values[0], "b")
	        || VCardNameEquals(encoding->values[0], "BASE64"))) {
		if (!VCardText::DecodeBase64(property.value, &bytes)) {
			*problem = "the base64 value of " + property.name + " cannot be decoded";
			return false;
		}
	}
	// Only the media properties hold data: URIs; elsewhere "data:" is text.
	bool media = property.HoldsMedia();
	// ";base64" must stand before the first comma, where the data begins. A data: URI without it
	// is not checked.
	size_t comma = property.value.find(',');
	if (media && property.value.compare(0, 5, "data:") == 0 && comma != std::string::npos
	    && property.value.rfind(";base64", comma) != std::string::npos
	    && !VCardText::DecodeBase64(std::string_view(property.value).substr(comma + 1), &bytes)) {
		*problem = "the data: URI of " + property.name + " cannot be decoded";
		return false;
	}
	return true;
}

// The version a card's lines are in; false with the reason.
bool
FindVersion(const std::vector<ContentLine>& lines, VCardVersion* version, std::string* problem,
    int32* problemLine)
{
	// The version is not known yet, so every line is tried as 4.0 and lines that do not parse are
	// passed over; ParseCardLine reports them later. The first VERSION decides, wherever it stands
	// in the card.
	for (const ContentLine& line : lines) {
		VCardProperty property;
		std::string ignored;
		if (!VCardReader::ParseLine(line.text, VCardVersion::k40, &property, &ignored)
		    || !property.Is("VERSION"))
			continue;
		std::string_view value = TrimEnd(property.value);
		*problemLine = line.number;
		if (value == "2.1")
			*version = VCardVersion::k21;
		else if (value == "3.0")
			*version = VCardVersion::k30;
		else if (value == "4.0")
			*version = VCardVersion::k40;
		else {
			*problem = "VERSION " + std::string(value) + " is not 2.1, 3.0 or 4.0";
			return false;
		}
		return true;
	}
	*problem = "the card has no VERSION";
	return false;
}

bool
ParseCardLine(const ContentLine& line, VCard* card, std::string* problem)
{
	VCardProperty property;
	// A 2.1 line may be in another charset, so only the later versions must be UTF-8.
	if (card->version != VCardVersion::k21 && !VCardText::IsValidUtf8(line.text)) {
		*problem = "the line is not UTF-8";
		return false;
	}
	if (!VCardReader::ParseLine(line.text, card->version, &property, problem))
		return false;
	property.line = line.number;
	// VERSION is not stored as a property: the card has its own member for it, and Keep writes a
	// VERSION line itself.
	if (property.Is("VERSION"))
		return true;
	if (card->version != VCardVersion::k21)
		property.value = WithoutSoftBreaks(property.value);
	// Has to come before CheckBinary, which then sees the converted property.
	if (card->version == VCardVersion::k21 && !VCard21::ToSyntax40(&property, problem))
		return false;
	if (!CheckBinary(property, card->version, problem))
		return false;
	card->properties.push_back(std::move(property));
	return true;
}

VCardReadItem
MakeCard(const std::vector<ContentLine>& lines, int32 beginLine)
{
	VCardReadItem item;
	item.line = beginLine;
	item.card.line = beginLine;
	item.problemLine = beginLine;
	if (!FindVersion(lines, &item.card.version, &item.problem, &item.problemLine))
		return item;
	// 2.1 properties are converted to 4.0 syntax while parsing, so syntax can differ from version,
	// and later code must unescape by syntax.
	item.card.syntax
	    = item.card.version == VCardVersion::k30 ? VCardVersion::k30 : VCardVersion::k40;
	for (const ContentLine& line : lines) {
		// One bad line refuses the whole card, and the card is emptied so that no half of it gets
		// out.
		if (!ParseCardLine(line, &item.card, &item.problem)) {
			item.problemLine = line.number;
			item.card = VCard();
			return item;
		}
	}
	item.ok = true;
	return item;
}

VCardReadItem
Problem(int32 line, int32 problemLine, std::string problem)
{
	VCardReadItem item;
	item.line = line;
	item.problemLine = problemLine;
	item.problem = std::move(problem);
	return item;
}

// Blanks and tabs after the marker are tolerated, those before it are not.
bool
IsMarker(std::string_view line, const char* marker)
{
	return VCardNameEquals(std::string(TrimEnd(line)), marker);
}

// The cards of the lines, a state machine over BEGIN and END.
class CardCollector {
public:
	explicit CardCollector(std::vector<VCardReadItem>* items)
	    : fItems(items)
	{ }

	// False once no more cards are to be read.
	bool Take(const std::string& text, int32 number, bool tooLong);
	void Finish(int32 lastLine);

private:
	bool Begin(int32 number);
	void Fail(int32 number, std::string problem);

	// Belongs to the caller and must outlive the collector.
	std::vector<VCardReadItem>* fItems;
	std::vector<ContentLine> fLines;
	bool fInCard = false;
	// Limits the report on stray text to one for each stretch between cards.
	bool fStrayNoted = false;
	int32 fBegin = 0;
	// Goes on counting after a fault, when lines are no longer stored.
	size_t fCardBytes = 0;
	// Counts every BEGIN, including those of cards that fail.
	int32 fCards = 0;
	// The first fault of the card being collected.
	int32 fFaultLine = 0;
	// Empty means no fault so far.
	std::string fFault;
};

bool
CardCollector::Begin(int32 number)
{
	// The false goes through Take to Read, which then stops, so this problem is the last item.
	if (fCards == VCardReader::kMaxCards) {
		fItems->push_back(Problem(number, number,
		    "more than " + std::to_string(VCardReader::kMaxCards)
		        + " cards; the rest is not read"));
		return false;
	}
	fCards++;
	fInCard = true;
	fStrayNoted = false;
	fBegin = number;
	fCardBytes = 0;
	fLines.clear();
	fFault.clear();
	return true;
}

void
CardCollector::Fail(int32 number, std::string problem)
{
	// Later faults are often consequences of the first, so only the first is kept.
	if (fFault.empty()) {
		fFaultLine = number;
		fFault = std::move(problem);
	}
}

bool
CardCollector::Take(const std::string& text, int32 number, bool tooLong)
{
	if (!fInCard) {
		if (IsMarker(text, "BEGIN:VCARD"))
			return Begin(number);
		if (!TrimEnd(text).empty() && !fStrayNoted) {
			fItems->push_back(Problem(number, number, "text outside BEGIN:VCARD ... END:VCARD"));
			fStrayNoted = true;
		}
		return true;
	}
	if (IsMarker(text, "END:VCARD")) {
		fInCard = false;
		// A faulty card is not parsed at all, since its lines are incomplete.
		if (!fFault.empty())
			fItems->push_back(Problem(fBegin, fFaultLine, fFault));
		else
			fItems->push_back(MakeCard(fLines, fBegin));
		fLines.clear();
		return true;
	}
	// The open card is reported as broken, but the new BEGIN starts a card of its own, so one
	// missing END does not cost the next card.
	if (IsMarker(text, "BEGIN:VCARD")) {
		fItems->push_back(Problem(fBegin, number, "no END:VCARD before the next BEGIN:VCARD"));
		return Begin(number);
	}
	// A fault does not leave the card: its remaining lines must still be consumed up to END, or
	// they would count as stray text.
	if (tooLong)
		Fail(number,
		    "the line is longer than " + std::to_string(VCardReader::kMaxLineBytes >> 20) + " MiB");
	fCardBytes += text.size();
	if (fCardBytes > VCardReader::kMaxCardBytes)
		Fail(number,
		    "the card is larger than " + std::to_string(VCardReader::kMaxCardBytes >> 20) + " MiB");
	// Once there is a fault no more lines are stored, which bounds the memory that an oversized
	// card can take. Blank lines are dropped here but count towards the size.
	if (fFault.empty() && !TrimEnd(text).empty())
		fLines.push_back(ContentLine { text, number });
	return true;
}

void
CardCollector::Finish(int32 lastLine)
{
	// A card still open at the end of the input has no END to report it, so it is reported here.
	if (fInCard)
		fItems->push_back(Problem(fBegin, lastLine, "the card has no END:VCARD"));
	fInCard = false;
}

} // namespace

bool
VCardReader::ParseLine(
    std::string_view line, VCardVersion version, VCardProperty* property, std::string* problem)
{
	*property = VCardProperty();
	size_t at = 0;
	std::string_view name = ReadName(line, &at);
	// In "item1.TEL:123" the first name read is the group, and the property name follows the dot.
	if (at < line.size() && line[at] == '.' && !name.empty()) {
		property->group = name;
		at++;
		name = ReadName(line, &at);
	}
	if (name.empty()) {
		*problem = "the line does not begin with a property name";
		return false;
	}
	property->name = name;
	while (at < line.size() && line[at] == ';') {
		if (!ReadParameter(line, &at, version, property, problem))
			return false;
	}
	if (at >= line.size() || line[at] != ':') {
		*problem = "no ':' after the name of " + property->name;
		return false;
	}
	// Everything after the first ":" outside a quoted parameter value, still escaped; later colons
	// belong to the value.
	property->value = line.substr(at + 1);
	return true;
}

std::vector<VCardReadItem>
VCardReader::Read(std::string_view bytes)
{
	std::vector<VCardReadItem> items;
	if (bytes.size() > kMaxFileBytes) {
		items.push_back(Problem(
		    0, 0, "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB"));
		return items;
	}
	// A UTF-8 byte order mark would otherwise stand before BEGIN:VCARD and keep it from being
	// recognised.
	if (bytes.substr(0, 3) == "\xef\xbb\xbf")
		bytes.remove_prefix(3);
	VCardLines lines(bytes, kMaxLineBytes);
	CardCollector collector(&items);
	std::string text;
	int32 number = 0;
	int32 last = 0;
	bool tooLong = false;
	while (lines.Next(&text, &number, &tooLong)) {
		// Remembered for Finish, which names the last line read when a card is left open.
		last = number;
		if (!collector.Take(text, number, tooLong))
			return items;
	}
	collector.Finish(last);
	return items;
}
