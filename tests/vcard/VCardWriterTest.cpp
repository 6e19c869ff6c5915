// Writing vCards: folding at 75 octets without splitting a UTF-8
// character, CRLF, parameter quoting and carets, and the conversion of a
// property between 3.0 and 4.0.
#include "vcard/VCardWriter.h"

#include <gtest/gtest.h>

#include "vcard/VCardReader.h"
#include "vcard/VCardText.h"

namespace {

// Compares the writer's output byte for byte where it is short, and unfolds it again where it is
// long. PhysicalLines cuts the output at each CRLF and fails the test if bytes follow the last
// one. Two tests go further than the bytes: one parses a written line back with VCardReader, the
// other compares converted properties with SameAs.
std::vector<std::string>
PhysicalLines(const std::string& bytes)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
		lines.push_back(bytes.substr(start, end - start));
	EXPECT_EQ(start, bytes.size()) << "the bytes must end with CRLF";
	return lines;
}

TEST(VCardWriterTest, FoldsAt75OctetsNeverInsideACharacter)
{
	// Every length of text of one-, two-, three- and four-byte characters.
	for (const char* unit : { "a", "\xc3\xbc", "\xe2\x82\xac", "\xf0\x9f\x98\x80" }) {
		// The counts start below one full line for single-byte text and run to several lines. With
		// the euro sign, "NOTE:" and 23 characters make 74 octets; a 24th would make 77, so the
		// line must break early.
		for (size_t count = 60; count < 200; count += 7) {
			std::string text;
			for (size_t index = 0; index < count; index++)
				text += unit;
			std::string line = "NOTE:" + text;
			std::string out;
			VCardWriter::AppendFolded(&out, line);
			std::string unfolded;
			for (const std::string& physical : PhysicalLines(out)) {
				EXPECT_LE(physical.size(), VCardWriter::kFoldOctets) << unit << count;
				EXPECT_TRUE(VCardText::IsValidUtf8(physical)) << unit << count;
				// The first line is taken whole; the later ones lose one octet, the blank that
				// marks the fold and counts towards the 75.
				unfolded += unfolded.empty() ? physical : physical.substr(1);
				// The two sizes are equal only after the first line, so every later line has to
				// begin with a space.
				EXPECT_TRUE(unfolded.size() == physical.size() || physical[0] == ' ');
			}
			EXPECT_EQ(unfolded, line) << unit << count;
		}
	}
}

TEST(VCardWriterTest, ParametersAreQuotedAndCareted)
{
	VCardProperty property { "item2", "ADR",
		{ { "LABEL", { "1 Main St\nTown; \"Home\" ^ 2" } }, { "TYPE", { "home", "a:b" } } },
		";;1 Main St;Town;;;" };
	std::string line = VCardWriter::Line(property);
	// LABEL is quoted because of its semicolon, and its line break, quotes and caret become ^n, ^'
	// and ^^. Quoting goes by value: in TYPE only "a:b" needs it.
	EXPECT_EQ(line,
	    "item2.ADR;LABEL=\"1 Main St^nTown; ^'Home^' ^^ 2\";TYPE=home,\"a:b\":;;1 Main St;Town;;;");
	VCardProperty back;
	std::string problem;
	ASSERT_TRUE(VCardReader::ParseLine(line, VCardVersion::k40, &back, &problem)) << problem;
	EXPECT_TRUE(back.SameAs(property));
}

TEST(VCardWriterTest, LineBreaksInAValueBecomeEscapesOnce)
{
	// CR followed by LF is one line break, but LF followed by CR is two. A raw break left in the
	// value would start a new content line and damage the card.
	const std::pair<std::string, std::string> cases[] = { { "one\r\ntwo", "one\\ntwo" },
		{ "one\ntwo\rthree", "one\\ntwo\\nthree" }, { "\r\n\r\n", "\\n\\n" }, { "\n\r", "\\n\\n" },
		{ "end\r", "end\\n" }, { "plain", "plain" }, { "", "" } };
	for (const auto& [value, written] : cases) {
		VCardProperty property { "", "NOTE", {}, value };
		EXPECT_EQ(VCardWriter::Line(property), "NOTE:" + written) << value;
	}
}

TEST(VCardWriterTest, CardFrameAndVersion)
{
	VCardWriter writer(VCardVersion::k30);
	writer.BeginCard();
	// The second argument is the syntax the property is in. Here it equals the writer's, so the
	// line comes out unchanged.
	writer.Write(VCardProperty { "", "FN", {}, "Jane" }, VCardVersion::k30);
	writer.EndCard();
	EXPECT_EQ(writer.Bytes(), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane\r\nEND:VCARD\r\n");
}

// The target version is not stored, because it is the one of the two that fromVersion is not.
struct ConvertCase {
	const char* what;
	VCardProperty from;
	VCardVersion fromVersion;
	VCardProperty to;
};

// The word PREF is found in either case and taken out of TYPE, leaving "home", and becomes a
// parameter of its own. In a NOTE only the bare semicolon gains a backslash, so "a;b\;c" becomes
// "a\;b\;c"; in N the semicolons part the name and must stay.
TEST(VCardWriterTest, ConvertsBetween30And40)
{
	const ConvertCase cases[] = {
		{ "binary to a data: URI",
		    { "", "PHOTO", { { "ENCODING", { "b" } }, { "TYPE", { "JPEG" } } }, "aGVsbG8=" },
		    VCardVersion::k30, { "", "PHOTO", {}, "data:image/jpeg;base64,aGVsbG8=" } },
		{ "a data: URI to binary", { "", "LOGO", {}, "data:image/png;base64,aGVsbG8=" },
		    VCardVersion::k40,
		    { "", "LOGO", { { "ENCODING", { "b" } }, { "TYPE", { "PNG" } } }, "aGVsbG8=" } },
		{ "TYPE=pref to PREF=1", { "g", "TEL", { { "TYPE", { "home", "PREF" } } }, "1" },
		    VCardVersion::k30,
		    { "g", "TEL", { { "TYPE", { "home" } }, { "PREF", { "1" } } }, "1" } },
		{ "PREF=1 to TYPE=pref", { "", "EMAIL", { { "PREF", { "1" } } }, "a@b" }, VCardVersion::k40,
		    { "", "EMAIL", { { "TYPE", { "pref" } } }, "a@b" } },
		{ "bare semicolons of text", { "", "NOTE", {}, "a;b\\;c" }, VCardVersion::k40,
		    { "", "NOTE", {}, "a\\;b\\;c" } },
		{ "structured values stay", { "", "N", {}, "Doe;Jane;;;" }, VCardVersion::k40,
		    { "", "N", {}, "Doe;Jane;;;" } },
	};
	for (const ConvertCase& entry : cases) {
		VCardVersion to
		    = entry.fromVersion == VCardVersion::k30 ? VCardVersion::k40 : VCardVersion::k30;
		VCardProperty converted = VCardWriter::Convert(entry.from, entry.fromVersion, to);
		EXPECT_TRUE(converted.SameAs(entry.to))
		    << entry.what << ": " << VCardWriter::Line(converted);
	}
}

} // namespace
