// Our shaping and ordering checked against HarfBuzz's and FriBidi's own
// command-line tools on the same fonts, for names in many scripts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include <interface/Font.h>
#include <interface/TextLayout.h>

namespace {

// One glyph as hb-shape reports it. The cluster is a byte offset into the text handed to the tool,
// which is a single run and not the whole line.
struct ToolGlyph {
	uint32 index;
	int32 cluster;
	int32 xOffset;
	int32 yOffset;
	int32 advance;
};

// Returns what the command wrote to standard output. A failed popen gives an empty string and the
// exit status is dropped, so callers have to notice failure from the output itself.
std::string
Run(const std::string& command)
{
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return output;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, n);
	pclose(pipe);
	return output;
}

std::vector<ToolGlyph>
HbShape(const TextLayout::Run& run, const std::string& text)
{
	// The clusters are asked for as UTF-8 byte offsets, the unit the layout's runs use, and the
	// glyphs as numbers so that the pattern below can read them. The text stands between single
	// quotes in a shell command, so no test text may contain one. Error output is merged in to
	// show up in the failure message.
	std::string command = "hb-shape --output-format=json --no-glyph-names --utf8-clusters"
	                      " --font-file='"
	    + run.file + "' --face-index=" + std::to_string(run.faceIndex)
	    + " --font-size=" + std::to_string(run.scale)
	    + " --direction=" + (run.direction == TextLayout::Direction::kRightToLeft ? "rtl" : "ltr")
	    + " '" + text + "' 2>&1";
	std::string json = Run(command);
	std::vector<ToolGlyph> glyphs;
	// Text that does not fit this pattern, such as an error from the tool, is skipped silently.
	// That is why an empty result is reported below along with the command and its output.
	std::regex item(
	    R"(\{"g":(\d+),"cl":(\d+),"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":-?\d+\})");
	for (std::sregex_iterator it(json.begin(), json.end(), item), end; it != end; ++it) {
		glyphs.push_back(ToolGlyph { uint32(std::stoul((*it)[1])), std::stoi((*it)[2]),
		    std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5]) });
	}
	EXPECT_FALSE(glyphs.empty()) << command << "\n" << json;
	return glyphs;
}

// The code point indices FriBidi shows from left to right, as byte offsets.
std::vector<int32>
FribidiVisualOffsets(const std::string& text)
{
	std::string output
	    = Run("printf '%s\\n' '" + text + "' | fribidi --nopad --nobreak --novisual --vtol");
	// Maps a code point index to its byte offset by skipping UTF-8 continuation bytes (10xxxxxx).
	// Two Hebrew letters of two bytes each give starts 0 and 2, so FriBidi's index 1 becomes
	// offset 2.
	std::vector<int32> starts;
	for (size_t i = 0; i < text.size(); i++)
		if ((uint8(text[i]) & 0xc0) != 0x80)
			starts.push_back(int32(i));
	std::vector<int32> offsets;
	size_t at = 0;
	while (at < output.size()) {
		size_t end = output.find_first_of(" \n", at);
		if (end == std::string::npos)
			end = output.size();
		if (end > at) {
			size_t index = std::stoul(output.substr(at, end - at));
			EXPECT_LT(index, starts.size()) << output;
			if (index < starts.size())
				offsets.push_back(starts[index]);
		}
		at = end + 1;
	}
	return offsets;
}

// Each position reduced to the cluster that holds it, runs of one cluster
// counted once.
std::vector<int32>
ClusterSequence(const TextLayout& layout, const std::vector<int32>& offsets)
{
	// FriBidi orders code points while the layout orders clusters. In "ffi Cafe" with a combining
	// accent, the e is at byte 7 and the accent at 8; if one cluster starting at 7 holds both,
	// they give a single 7. The last cluster starting at or before the offset wins, so this relies
	// on clusters listed by rising start.
	std::vector<int32> sequence;
	for (int32 offset : offsets) {
		int32 start = 0;
		for (const TextLayout::Cluster& cluster : layout.Clusters())
			if (cluster.start <= offset)
				start = cluster.start;
		if (sequence.empty() || sequence.back() != start)
			sequence.push_back(start);
	}
	return sequence;
}

struct Case {
	const char* name;
	const char* text;
	// Part of the file name of the font every run must come from; empty
	// when more than one or any may serve.
	const char* font;
};

// The texts are UTF-8 bytes. A hex escape swallows every hex digit after it, so a letter from a to
// f or a digit directly behind one needs a new string literal.
const Case kCases[] = {
	{ "latin kerning pairs", "AVAWAY To Wa Ty LT", "DejaVuSans" },
	{ "latin ligature and marks", "ffi Cafe\xcc\x81 \xc3\x85sa", "DejaVuSans" },
	{ "arabic", "\xd9\x85\xd8\xad\xd9\x85\xd8\xaf \xd8\xb9\xd9\x84\xd9\x8a", "DejaVuSans" },
	{ "hebrew", "\xd7\x93\xd7\x95\xd7\x93 \xd7\x9c\xd7\x95\xd7\x99", "DejaVuSans" },
	{ "hebrew with latin and digits",
	    "\xd7\x93\xd7\x95\xd7\x93 Levi 050-123 \xd7\x9c\xd7\x95\xd7\x99", "DejaVuSans" },
	{ "latin with hebrew", "Call (\xd7\x93\xd7\x95\xd7\x93 12) now", "DejaVuSans" },
	{ "devanagari",
	    "\xe0\xa4\x85\xe0\xa4\xa8\xe0\xa5\x81\xe0\xa4\xb7\xe0\xa5\x8d\xe0\xa4\x95"
	    "\xe0\xa4\xbe",
	    "Lohit" },
	{ "thai",
	    "\xe0\xb8\xaa\xe0\xb8\xa1\xe0\xb8\x8a\xe0\xb8\xb2\xe0\xb8\xa2 "
	    "\xe0\xb9\x83\xe0\xb8\x88\xe0\xb8\x94\xe0\xb8\xb5",
	    "" },
	{ "cjk", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d", "ipag" },
	{ "flags", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5",
	    "NotoColorEmoji" },
	{ "zwj family",
	    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d"
	    "\xf0\x9f\x91\xa6",
	    "NotoColorEmoji" },
	{ "skin tones", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbf",
	    "NotoColorEmoji" },
};

class ShapedTextTest : public testing::TestWithParam<Case> { };

TEST_P(ShapedTextTest, GlyphsAndAdvancesMatchHbShape)
{
	const Case& c = GetParam();
	std::string text = c.text;
	auto layout = be_plain_font->Layout(text.data(), int32(text.size()));
	// Without runs the loop below would compare nothing and pass.
	ASSERT_FALSE(layout->Runs().empty());
	int32 width = 0;
	for (const TextLayout::Run& run : layout->Runs()) {
		SCOPED_TRACE(std::string(c.name) + ": run " + std::to_string(run.start) + ".."
		    + std::to_string(run.end) + " in " + run.file);
		if (c.font[0] != '\0') {
			EXPECT_NE(run.file.find(c.font), std::string::npos);
		}
		// Each run is shaped alone, so the tool counts clusters from 0 and run.start is added
		// before comparing: in a run starting at byte 6, the tool's cluster 2 is the layout's 8.
		std::vector<ToolGlyph> expected
		    = HbShape(run, text.substr(size_t(run.start), size_t(run.end - run.start)));
		// Has to stop the test on a mismatch, because the loop indexes the layout's glyphs by the
		// tool's count.
		ASSERT_EQ(size_t(run.glyphCount), expected.size());
		for (size_t i = 0; i < expected.size(); i++) {
			const TextLayout::Glyph& ours = layout->Glyphs()[size_t(run.firstGlyph) + i];
			EXPECT_EQ(expected[i].index, ours.index) << "glyph " << i;
			EXPECT_EQ(expected[i].cluster + run.start, ours.cluster) << "glyph " << i;
			EXPECT_EQ(expected[i].advance, ours.rawAdvance) << "glyph " << i;
			EXPECT_EQ(expected[i].xOffset, ours.rawXOffset) << "glyph " << i;
			EXPECT_EQ(expected[i].yOffset, ours.rawYOffset) << "glyph " << i;
			// Drawn on whole pixels: each advance is its own rounding.
			EXPECT_EQ(int32(std::lround(ours.rawAdvance / 64.0)), ours.advance);
			// Sums the rounded advances, not the raw ones. Two raw advances of 100 are 1.56 pixels
			// each and count 2 + 2 = 4, while rounding their sum would give 3.
			width += ours.advance;
		}
	}
	EXPECT_EQ(float(width), layout->Width()) << c.name;
	EXPECT_EQ(layout->Width(), be_plain_font->StringWidth(c.text)) << c.name;
}

TEST_P(ShapedTextTest, VisualOrderMatchesFribidi)
{
	const Case& c = GetParam();
	std::string text = c.text;
	auto layout = be_plain_font->Layout(text.data(), int32(text.size()));
	std::vector<TextLayout::Cluster> shown = layout->Clusters();
	// Sorting by left edge turns the clusters into the order seen on screen; clusters with an
	// equal left edge keep the order the layout gave them.
	std::stable_sort(
	    shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
	std::vector<int32> ours;
	for (const TextLayout::Cluster& cluster : shown)
		ours.push_back(cluster.start);
	EXPECT_EQ(ClusterSequence(*layout, FribidiVisualOffsets(text)), ours) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// a new case name may use spaces but no hyphen or other punctuation.
INSTANTIATE_TEST_SUITE_P(
    Names, ShapedTextTest, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
	    std::string name = info.param.name;
	    std::replace(name.begin(), name.end(), ' ', '_');
	    return name;
    });

TEST(ShapedTextCacheTest, TheSameTextAndFontAreShapedOnce)
{
	const char* text = "\xd9\x85\xd8\xad\xd9\x85\xd8\xaf";
	auto first = be_plain_font->Layout(text, 8);
	// Holding first keeps its layout alive, so an equal address proves the same object was
	// returned, not a new one at a reused address. The length 8 is four Arabic letters of two
	// bytes.
	EXPECT_EQ(first.get(), be_plain_font->Layout(text, 8).get());
	EXPECT_NE(first.get(), be_bold_font->Layout(text, 8).get());
	// The size is changed on a copy, leaving the shared plain font as it is for other tests. The
	// wider result shows that the size counts too, provided the plain font is smaller than 20.
	BFont larger(be_plain_font);
	larger.SetSize(20);
	EXPECT_GT(larger.Layout(text, 8)->Width(), first->Width());
}

} // namespace
