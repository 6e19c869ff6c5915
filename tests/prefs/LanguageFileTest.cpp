/*
 * Pins down how quoted pairs of key and text are read from a language file, at two levels.
 * ScanLanguageLine takes one C string and gives a key and a text, or false. ReadLanguageFile reads
 * an open file in pieces, adds the pairs it finds to a BMessage and returns how many it added. Its
 * tests go through ReadBytes, which presents a string as a file, so that zero bytes and over-long
 * lines can be built in place.
 */
#include "prefs/LanguageFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include <app/Message.h>

#include "prefs/FileAccess.h"

namespace {

struct LineCase {
	const char* line;
	bool found;
	const char* key;
	const char* text;
};

void
PrintTo(const LineCase& c, std::ostream* out)
{
	*out << "line \"" << testing::PrintToString(std::string(c.line)) << "\"";
}

class ScanLanguageLineTest : public testing::TestWithParam<LineCase> { };

TEST_P(ScanLanguageLineTest, MatchesThePattern)
{
	const LineCase& c = GetParam();
	// Both start with a value that no case expects, so a match that left one of them unset would
	// show.
	std::string key = "unset";
	std::string text = "unset";
	ASSERT_EQ(ScanLanguageLine(c.line, &key, &text), c.found);
	if (!c.found)
		return;
	EXPECT_EQ(key, c.key);
	EXPECT_EQ(text, c.text);
}

// A match needs a run of quotes at the line's start, the key, a run of quotes, at least one other
// character, a run of quotes, then some text up to the next quote or the end. In "Save""Sichern"
// the middle quotes are one run, so Sichern separates and the line end is the text; without a line
// end nothing is left and there is no pair.
INSTANTIATE_TEST_SUITE_P(Lines, ScanLanguageLineTest,
    testing::Values(LineCase { "\"Save\" \"Sichern\"\n", true, "Save", "Sichern" },
        LineCase { "\"Save\" = \"Sichern\"\n", true, "Save", "Sichern" },
        LineCase { "\"Save\"\t\"Sichern\"\n", true, "Save", "Sichern" },
        LineCase { "\"Save As\" \"Sichern als...\"\n", true, "Save As", "Sichern als..." },
        // Several quotes count as one; blanks inside quotes are kept.
        LineCase { "\"\"Save\"\" \"\" Sichern \"\"\n", true, "Save", " Sichern " },
        // Whatever follows the text is ignored.
        LineCase { "\"Save\" \"Sichern\" # remark\n", true, "Save", "Sichern" },
        LineCase { "\"Save\" \"Sichern\" \"Speichern\"\n", true, "Save", "Sichern" },
        LineCase { "\"Save\" \"Sichern\"\r\n", true, "Save", "Sichern" },
        // A missing closing quote keeps the line end.
        LineCase { "\"Save\" \"Sichern\n", true, "Save", "Sichern\n" },
        LineCase { "\"Save\" \"Sichern\r\n", true, "Save", "Sichern\r\n" },
        LineCase { "\"Save\" \"Sichern", true, "Save", "Sichern" },
        // Empty text: the text is what follows the last quote.
        LineCase { "\"Save\" \"\"\n", true, "Save", "\n" },
        LineCase { "\"Save\" \"\"", false, "", "" },
        // Nothing between key and text: the text becomes the separator.
        LineCase { "\"Save\"\"Sichern\"\n", true, "Save", "\n" },
        LineCase { "\"Save\"\"Sichern\"", false, "", "" },
        LineCase { "\"Cancel\" \"キャンセル\"\n", true, "Cancel", "キャンセル" },
        LineCase { "\"a#b\" \"c\"\n", true, "a#b", "c" },
        // Lines that give no pair.
        LineCase { "# \"Save\" \"Sichern\"\n", false, "", "" },
        LineCase { "#\"Save\" \"Sichern\"\n", false, "", "" },
        LineCase { " \"Save\" \"Sichern\"\n", false, "", "" },
        LineCase { "\t\"Save\" \"Sichern\"\n", false, "", "" },
        LineCase { "Save \"Sichern\"\n", false, "", "" }, LineCase { "\"Save\"\n", false, "", "" },
        LineCase { "\"Save\" \n", false, "", "" }, LineCase { "\"Save\" Sichern\n", false, "", "" },
        LineCase { "\"\"\n", false, "", "" },
        // An empty key joins its quotes into one run: the blank is the key.
        LineCase { "\"\" \"Sichern\"\n", true, " ", "\n" }, LineCase { "\n", false, "", "" },
        LineCase { "", false, "", "" }));

TEST(ScanLanguageLine, CutsLongKeysAndTexts)
{
	struct Case {
		size_t keyLength;
		size_t textLength;
	};
	// The first two cases lie on either side of both limits. The last two cut one part and not the
	// other: a key of 900 comes out as 255 while its text of 100 stays whole.
	for (Case c : { Case { 255, 511 }, Case { 256, 512 }, Case { 900, 100 }, Case { 10, 1000 } }) {
		std::string line = "\"" + std::string(c.keyLength, 'k') + "\" \""
		    + std::string(c.textLength, 't') + "\"\n";
		std::string key;
		std::string text;
		ASSERT_TRUE(ScanLanguageLine(line.c_str(), &key, &text))
		    << "key " << c.keyLength << " text " << c.textLength;
		EXPECT_EQ(key, std::string(std::min<size_t>(c.keyLength, 255), 'k'));
		EXPECT_EQ(text, std::string(std::min<size_t>(c.textLength, 511), 't'));
	}
}

TEST(ScanLanguageLine, NullLineGivesNothing)
{
	std::string key;
	std::string text;
	EXPECT_FALSE(ScanLanguageLine(nullptr, &key, &text));
}

// Reads bytes as a language file into a fresh table.
BMessage
ReadBytes(const std::string& bytes, int32* added)
{
	BMessage table(FourCC("lang"));
	// The stream reads from the string's own memory, so bytes must live until reading is done.
	// Mode "r" means nothing is written through the const_cast.
	FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
	EXPECT_NE(file, nullptr);
	FilePointer closer(file);
	*added = ReadLanguageFile(file, &table);
	return table;
}

TEST(ReadLanguageFile, KeepsFileOrderAndEveryText)
{
	int32 added = 0;
	BMessage table = ReadBytes(
	    "# comment\n\"Save\" \"Sichern\"\n\n\"Cut\" \"Schneiden\"\n\"Save\" \"Speichern\"\n",
	    &added);
	// Three values under two names: a repeated key adds a value instead of replacing the first,
	// and GetString without an index returns the first.
	EXPECT_EQ(added, 3);
	EXPECT_EQ(table.CountNames(), 2);
	EXPECT_STREQ(table.GetString("Save"), "Sichern");
	const char* second = nullptr;
	ASSERT_EQ(table.FindString("Save", 1, &second), B_OK);
	EXPECT_STREQ(second, "Speichern");
}

TEST(ReadLanguageFile, ReadsLinesInPiecesOf1023Bytes)
{
	// A comment of padding bytes, no line end, then a pair on the same line:
	// the pair is found exactly when it starts a new 1023-byte piece.
	for (size_t padding : { 1021, 1022, 1023, 1024, 2046 }) {
		std::string bytes = "#" + std::string(padding - 1, 'p') + "\"Cut\" \"Schneiden\"\n";
		int32 added = 0;
		BMessage table = ReadBytes(bytes, &added);
		// After 1023 or 2046 bytes of padding the next piece begins with the quote. After 1022 the
		// quote is the last byte of the first piece and the next begins with Cut, which is no
		// pair.
		bool expected = padding % 1023 == 0;
		EXPECT_EQ(table.HasField("Cut"), expected) << "padding " << padding;
		EXPECT_EQ(added, expected ? 1 : 0) << "padding " << padding;
	}
}

TEST(ReadLanguageFile, LongTextIsCutAndItsRestIgnored)
{
	// The first piece holds 8 bytes up to the text's opening quote and 1015 of the x, of which 511
	// are kept. The second begins with the other 485 x, not with a quote, so it adds nothing.
	std::string bytes = "\"Save\" \"" + std::string(1500, 'x') + "\"\n\"Cut\" \"Schneiden\"\n";
	int32 added = 0;
	BMessage table = ReadBytes(bytes, &added);
	EXPECT_EQ(added, 2);
	EXPECT_EQ(std::string(table.GetString("Save", "")), std::string(511, 'x'));
	EXPECT_STREQ(table.GetString("Cut"), "Schneiden");
}

TEST(ReadLanguageFile, ZeroByteEndsTheLine)
{
	const char raw[] = "\"Save\" \"Sich\0ern\"\n\"Cut\" \"Schneiden\"\n";
	// The length is passed because a string made from the pointer alone would stop at the inner
	// zero; - 1 drops the literal's own closing zero.
	std::string bytes(raw, sizeof(raw) - 1);
	int32 added = 0;
	BMessage table = ReadBytes(bytes, &added);
	EXPECT_STREQ(table.GetString("Save"), "Sich");
	EXPECT_STREQ(table.GetString("Cut"), "Schneiden");
}

} // namespace
