/*
 * Turns UTF-8 text in a given font into measured, drawable glyphs. BFont is a plain value of
 * family, face and size; its measuring and drawing go to one shared FontEngine, which finds faces
 * through fontconfig, splits the line, shapes it with HarfBuzz and renders glyphs with FreeType.
 * Font requests, faces with their glyphs, and shaped lines are cached. The engine's public methods
 * take fLock and the private ones count on it being held, so a private one must not call a public
 * one. Faces and glyphs stay cached for good, which lets layouts point at glyph images after the
 * lock is released.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>

#include <interface/BidiLevels.h>
#include <interface/Font.h>
#include <interface/TextLayout.h>
#include <interface/TextMetrics.h>
#include <interface/TextShaper.h>
#include <support/GraphemeBreaks.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32 kReplacementCharacter = 0xfffd;

// Decodes one UTF-8 sequence at text[*index], never reading at or past end.
// A malformed or cut-off sequence yields U+FFFD and consumes one byte.
uint32
NextCodePoint(const char* text, int32 end, int32* index)
{
	// Plain char may be signed; as uint8 a lead byte compares as 0x80 or more.
	const uint8* bytes = reinterpret_cast<const uint8*>(text);
	uint8 lead = bytes[*index];
	// count is the number of bytes that follow, or -1 where no sequence can start: 0x80 to 0xbf
	// are continuation bytes, and 0xc0 and 0xc1 could begin overlong forms alone. 0xf5 and above
	// get 2 here and are turned away by the next test.
	int32 count = lead < 0x80         ? 0
	    : lead >= 0xf0 && lead < 0xf5 ? 3
	    : lead >= 0xe0                ? 2
	    : lead >= 0xc2                ? 1
	                                  : -1;
	if (count < 0 || lead >= 0xf5 || *index + count >= end) {
		(*index)++;
		return count == 0 ? lead : kReplacementCharacter;
	}
	// The mask strips the length bits of the lead byte. For E2 82 AC count is 2 and the mask 0x0f,
	// so the value grows from 0x2 to 0x82 to 0x20ac.
	uint32 codePoint = count == 0 ? lead : lead & (0x3f >> count);
	for (int32 i = 1; i <= count; i++) {
		uint8 next = bytes[*index + i];
		if ((next & 0xc0) != 0x80) {
			(*index)++;
			return kReplacementCharacter;
		}
		codePoint = (codePoint << 6) | (next & 0x3f);
	}
	// The smallest code point that needs this many following bytes; anything lower is an overlong
	// form, such as E0 80 80 for 0. Surrogates are no characters of their own and are refused too.
	static constexpr uint32 kSmallest[] = { 0, 0x80, 0x800, 0x10000 };
	if (codePoint < kSmallest[count] || codePoint > 0x10ffff
	    || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
		(*index)++;
		return kReplacementCharacter;
	}
	*index += count + 1;
	return codePoint;
}

// Cuts the length at the first NUL. memchr stays within length, so the text need not be
// terminated; null text or a negative length counts as empty.
int32
TextLength(const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return 0;
	const void* nul = std::memchr(text, '\0', size_t(length));
	return nul != nullptr ? int32(static_cast<const char*>(nul) - text) : length;
}

// Where the character map decides the blocks: the OS/2 bit of each range.
struct BlockRange {
	uint32 first;
	uint32 last;
	int bit;
};

// In the order of the bits, not of the code points: 0xac00 stands before 0x4e00, so a binary
// search by code point would miss rows.
constexpr BlockRange kBlockRanges[] = {
	{ 0x0000, 0x007f, 0 },
	{ 0x0080, 0x00ff, 1 },
	{ 0x0100, 0x017f, 2 },
	{ 0x0180, 0x024f, 3 },
	{ 0x0250, 0x02af, 4 },
	{ 0x02b0, 0x02ff, 5 },
	{ 0x0300, 0x036f, 6 },
	{ 0x0370, 0x03ff, 7 },
	{ 0x0400, 0x04ff, 9 },
	{ 0x0530, 0x058f, 10 },
	{ 0x0590, 0x05ff, 11 },
	{ 0x0600, 0x06ff, 13 },
	{ 0x0900, 0x097f, 15 },
	{ 0x0e00, 0x0e7f, 24 },
	{ 0x10a0, 0x10ff, 26 },
	{ 0x1100, 0x11ff, 28 },
	{ 0x1e00, 0x1eff, 29 },
	{ 0x1f00, 0x1fff, 30 },
	{ 0x2000, 0x206f, 31 },
	{ 0x2070, 0x209f, 32 },
	{ 0x20a0, 0x20cf, 33 },
	{ 0x20d0, 0x20ff, 34 },
	{ 0x2100, 0x214f, 35 },
	{ 0x2150, 0x218f, 36 },
	{ 0x2190, 0x21ff, 37 },
	{ 0x2200, 0x22ff, 38 },
	{ 0x2300, 0x23ff, 39 },
	{ 0x2400, 0x243f, 40 },
	{ 0x2440, 0x245f, 41 },
	{ 0x2460, 0x24ff, 42 },
	{ 0x2500, 0x257f, 43 },
	{ 0x2580, 0x259f, 44 },
	{ 0x25a0, 0x25ff, 45 },
	{ 0x2600, 0x26ff, 46 },
	{ 0x2700, 0x27bf, 47 },
	{ 0x3000, 0x303f, 48 },
	{ 0x3040, 0x309f, 49 },
	{ 0x30a0, 0x30ff, 50 },
	{ 0x3100, 0x312f, 51 },
	{ 0x3130, 0x318f, 52 },
	{ 0x3200, 0x32ff, 54 },
	{ 0x3300, 0x33ff, 55 },
	{ 0xac00, 0xd7af, 56 },
	{ 0x4e00, 0x9fff, 59 },
	{ 0xe000, 0xf8ff, 60 },
	{ 0xf900, 0xfaff, 61 },
	{ 0xfb00, 0xfb4f, 62 },
	{ 0xfe30, 0xfe4f, 65 },
	{ 0xff00, 0xffef, 68 },
	{ 0xfff0, 0xffff, 69 },
};

// The ranges do not overlap, so the first hit is the right one. A character outside them, such as
// 0x0500, gives -1.
int
BlockBitFor(uint32 codePoint)
{
	for (const BlockRange& range : kBlockRanges)
		if (codePoint >= range.first && codePoint <= range.last)
			return range.bit;
	return -1;
}

// image points into the two vectors, so a filled Glyph must not be copied, nor its vectors
// resized. color stays empty for ordinary glyphs, whose coverage alone is drawn.
struct Glyph {
	glyph_image image;
	std::vector<uint8> coverage;
	std::vector<uint32> color;
};

// One face of a font file, opened once and shared by every size and request that uses it. Its
// FreeType size and HarfBuzz scale are therefore working state, set again before use.
struct FaceEntry {
	FT_Face face = nullptr;
	std::string path;
	int index = 0;
	// The font file, mapped once for both FreeType and HarfBuzz: two
	// mappings of it would hold its pages twice.
	hb_blob_t* file = nullptr;
	// HarfBuzz shapes from the same file; its scale is set per run.
	hb_font_t* shaper = nullptr;
	// A font of colour bitmaps (emoji), drawn scaled from its strike.
	bool colorBitmaps = false;
	// The size last asked for, in 1/64 pixel, and 0 before the first. For colour bitmaps it is the
	// requested size, not that of the strike.
	FT_F26Dot6 currentSize = 0;
	bool blocksKnown = false;
	unicode_block blocks;
	// The key holds the size in 1/64 pixel in its upper half and the glyph index in its lower
	// half.
	std::unordered_map<uint64, std::unique_ptr<Glyph>> glyphs;

	// FreeType reads the mapped bytes without owning them, so the face must be closed before the
	// blob is released.
	~FaceEntry()
	{
		if (shaper != nullptr)
			hb_font_destroy(shaper);
		if (face != nullptr)
			FT_Done_Face(face);
		if (file != nullptr)
			hb_blob_destroy(file);
	}
};

// Shaped lines by font and text, the least recently used dropped first.
class LayoutCache {
public:
	std::shared_ptr<const TextLayout> Find(const std::string& key)
	{
		auto found = fIndex.find(key);
		if (found == fIndex.end())
			return nullptr;
		// splice relinks the entry without moving it in memory, so the iterators in fIndex stay
		// valid.
		fOrder.splice(fOrder.begin(), fOrder, found->second);
		return found->second->second;
	}

	// The key must be one that Find has just missed. A second entry for a key would leave the
	// older one in the list, and dropping that later would take the newer one out of the index.
	void Add(const std::string& key, std::shared_ptr<const TextLayout> layout)
	{
		fOrder.emplace_front(key, std::move(layout));
		fIndex[key] = fOrder.begin();
		// Entries come one at a time, so dropping one is enough. The index goes first because its
		// key is read from the entry, and a layout still in use lives on through its shared_ptr.
		if (fOrder.size() > kCapacity) {
			fIndex.erase(fOrder.back().first);
			fOrder.pop_back();
		}
	}

private:
	// Enough for every label and field of a few windows.
	static constexpr size_t kCapacity = 512;
	using Entry = std::pair<std::string, std::shared_ptr<const TextLayout>>;
	std::list<Entry> fOrder;
	std::unordered_map<std::string, std::list<Entry>::iterator> fIndex;
};

// A stretch of the line that one font shapes in one direction and script,
// in code point indices.
struct ShapingItem {
	int32 start = 0;
	// One past the last code point.
	int32 end = 0;
	FaceEntry* face = nullptr;
	// The bidi level; an odd one runs right to left.
	uint8 level = 0;
	hb_script_t script = HB_SCRIPT_UNKNOWN;
};

// The text as code points, with the byte offset of each (and the length
// at the end), and what shaping sees: controls become invisible.
struct DecodedText {
	std::vector<uint32> codePoints;
	std::vector<uint32> shaped;
	std::vector<int32> offsets;

	DecodedText(const char* text, int32 length)
	{
		for (int32 i = 0; i < length;) {
			offsets.push_back(i);
			uint32 codePoint = NextCodePoint(text, length, &i);
			codePoints.push_back(codePoint);
			// Control characters take no room and draw nothing.
			bool control = codePoint < 0x20 || codePoint == 0x7f;
			// A zero width space takes the control's place instead of removing it, so shaped and
			// codePoints keep the same indices.
			shaped.push_back(control ? 0x200b : codePoint);
		}
		// The extra entry gives an item that ends with the text its end offset.
		offsets.push_back(length);
	}

	// An offset inside a character gives the next one: the offsets of "aé" are 0, 1 and 3, so 2
	// gives index 2.
	int32 IndexOf(int32 offset) const
	{
		return int32(std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin());
	}
};

// Joiners, variation selectors and other invisible characters: a font need
// not have them for its cluster to be its own.
bool
IsIgnorable(uint32 codePoint)
{
	// Besides controls these are zero-width characters and direction marks, variation selectors,
	// the keycap mark and the tag characters used in flags.
	return codePoint < 0x20 || codePoint == 0x7f || (codePoint >= 0x200b && codePoint <= 0x200f)
	    || (codePoint >= 0xfe00 && codePoint <= 0xfe0f) || codePoint == 0x20e3
	    || (codePoint >= 0xe0020 && codePoint <= 0xe007f);
}

// Clusters shown as colour emoji: pictographs of the emoji planes, flags,
// ZWJ sequences and anything asking for emoji presentation.
bool
WantsEmoji(const uint32* codePoints, int32 count)
{
	// One such code point is enough: a heart, 0x2764, stays with the text font by itself and
	// becomes an emoji when 0xfe0f follows.
	for (int32 i = 0; i < count; i++) {
		uint32 c = codePoints[i];
		if (c == 0xfe0f || c == 0x20e3 || (c >= 0x1f000 && c <= 0x1faff))
			return true;
	}
	return false;
}

struct FcPatternDeleter {
	void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FcFontSetDeleter {
	void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// One font request (family and style) as fontconfig answered it.
struct Resolution {
	// Owned by fFaces; null when no font could be matched or opened.
	FaceEntry* primary = nullptr;
	// Kept after the match because FallbackFor sorts the fonts by the same request.
	std::unique_ptr<FcPattern, FcPatternDeleter> pattern;
	std::unique_ptr<FcFontSet, FcFontSetDeleter> sorted;
	bool sortedDone = false;
	// For characters the primary face lacks; null when no font has them.
	std::unordered_map<uint32, FaceEntry*> fallback;
};

// Owns FreeType and fontconfig and every cache. One mutex guards all of
// it, because FreeType faces are not safe to share between threads.
class FontEngine {
public:
	static FontEngine& Default()
	{
		// Built on first use, so starting the program enumerates no fonts.
		// Never destroyed: window threads may still be drawing while the
		// process runs its exit handlers.
		static FontEngine* sEngine = new FontEngine;
		return *sEngine;
	}

	std::shared_ptr<const TextLayout> Shape(const BFont& font, const char* text, int32 length);
	void Height(const BFont& font, font_height* height);
	unicode_block Blocks(const BFont& font);
	bool CanDraw(const BFont& font, const char* text);
	void FamilyAndStyle(const BFont& font, font_family* family, font_style* style);

private:
	// No destructor: the one engine lives as long as the process.
	FontEngine();

	Resolution* Resolve(const BFont& font);
	FaceEntry* OpenFace(const char* path, int index);
	FaceEntry* FaceFromPattern(FcPattern* pattern);
	FaceEntry* FallbackFor(Resolution* resolution, uint32 codePoint);
	bool SetSize(FaceEntry* entry, float size);
	const Glyph* GlyphFor(FaceEntry* entry, float size, uint32 glyphIndex);
	bool FindGlyph(Resolution* resolution, uint32 codePoint, FaceEntry** entry, uint32* index);
	const Glyph* ColorGlyphFor(FaceEntry* entry, float size, uint32 glyphIndex);

	std::shared_ptr<TextLayout> Build(const BFont& font, const char* text, int32 length);
	std::vector<ShapingItem> Itemize(Resolution* resolution, const DecodedText& decoded,
	    const char* text, int32 length, const BidiLevels& bidi);
	FaceEntry* ChooseFace(Resolution* resolution, const uint32* codePoints, int32 count);
	FaceEntry* EmojiFace();
	float SizeFor(FaceEntry* entry, const BFont& font);
	void ShapeItem(
	    const ShapingItem& item, const DecodedText& decoded, const BFont& font, TextLayout* layout);

	std::mutex fLock;
	FT_Library fLibrary = nullptr;
	FcConfig* fConfig = nullptr;
	// Held by pointer so that a FaceEntry keeps its address while the map grows, as resolutions
	// and fEmoji refer to it. A null entry records a file that could not be opened.
	std::map<std::pair<std::string, int>, std::unique_ptr<FaceEntry>> fFaces;
	std::map<std::pair<std::string, uint16>, std::unique_ptr<Resolution>> fResolutions;
	LayoutCache fLayouts;
	FaceEntry* fEmoji = nullptr;
	bool fEmojiDone = false;
};

// Either library may fail to start and the engine still works: without FreeType no face opens,
// without fontconfig no request finds one. Text then has an estimated height and no glyphs.
FontEngine::FontEngine()
{
	if (FT_Init_FreeType(&fLibrary) != 0)
		fLibrary = nullptr;
	fConfig = FcInitLoadConfigAndFonts();
}

// Failures are remembered as null, so a broken file is tried once.
FaceEntry*
FontEngine::OpenFace(const char* path, int index)
{
	auto key = std::make_pair(std::string(path), index);
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second.get();
	auto entry = std::make_unique<FaceEntry>();
	unsigned int size = 0;
	const char* bytes = nullptr;
	if (fLibrary != nullptr) {
		entry->file = hb_blob_create_from_file(path);
		bytes = hb_blob_get_data(entry->file, &size);
	}
	// Without FreeType, or with a file that cannot be read, size is 0 and no face is created. The
	// unfinished entry releases its blob on return.
	if (size == 0
	    || FT_New_Memory_Face(fLibrary, reinterpret_cast<const FT_Byte*>(bytes), FT_Long(size),
	           index, &entry->face)
	        != 0) {
		entry->face = nullptr;
		fFaces[key] = nullptr;
		return nullptr;
	}
	entry->path = path;
	entry->index = index;
	// Colour fonts that also scale are not counted here and take the ordinary path of GlyphFor.
	entry->colorBitmaps = FT_HAS_COLOR(entry->face) && !FT_IS_SCALABLE(entry->face);
	hb_face_t* face = hb_face_create(entry->file, unsigned(index));
	entry->shaper = hb_font_create(face);
	// The HarfBuzz font holds its own reference to the face, so this gives up just ours.
	hb_face_destroy(face);
	FaceEntry* result = entry.get();
	fFaces[key] = std::move(entry);
	return result;
}

// The file name belongs to the pattern and OpenFace copies it. A pattern without an index means
// the first face, 0.
FaceEntry*
FontEngine::FaceFromPattern(FcPattern* pattern)
{
	FcChar8* file = nullptr;
	int index = 0;
	if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
		return nullptr;
	FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
	return OpenFace(reinterpret_cast<const char*>(file), index);
}

Resolution*
FontEngine::Resolve(const BFont& font)
{
	// Bold and italic are the face bits that choose a font, so requests differing in other bits
	// share an answer. The size is left out too, because a face is scaled when it is used.
	uint16 style = font.Face() & (B_BOLD_FACE | B_ITALIC_FACE);
	auto key = std::make_pair(std::string(font.Family()), style);
	auto found = fResolutions.find(key);
	if (found != fResolutions.end())
		return found->second.get();

	auto resolution = std::make_unique<Resolution>();
	if (fConfig != nullptr) {
		FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font.Family()));
		if (pattern == nullptr)
			pattern = FcPatternCreate();
		FcPatternAddInteger(
		    pattern, FC_WEIGHT, (style & B_BOLD_FACE) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
		FcPatternAddInteger(
		    pattern, FC_SLANT, (style & B_ITALIC_FACE) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
		// Both substitutions must come before matching or sorting, which expect a completed
		// pattern.
		FcConfigSubstitute(fConfig, pattern, FcMatchPattern);
		FcDefaultSubstitute(pattern);
		resolution->pattern.reset(pattern);
		FcResult result;
		// fontconfig answers with the nearest font it has, so an unknown family normally still
		// gets a primary face.
		std::unique_ptr<FcPattern, FcPatternDeleter> match(FcFontMatch(fConfig, pattern, &result));
		if (match)
			resolution->primary = FaceFromPattern(match.get());
	}
	Resolution* result = resolution.get();
	fResolutions[key] = std::move(resolution);
	return result;
}

FaceEntry*
FontEngine::FallbackFor(Resolution* resolution, uint32 codePoint)
{
	// A null found here is an answer as well: the fonts were already searched for this character.
	auto found = resolution->fallback.find(codePoint);
	if (found != resolution->fallback.end())
		return found->second;
	if (!resolution->sortedDone && resolution->pattern) {
		// Sorting every font is the slow part; it happens once per request,
		// and only when a character is missing.
		resolution->sortedDone = true;
		FcResult result;
		// The fonts come in order of preference; FcTrue leaves out those that add no characters to
		// the ones before them.
		resolution->sorted.reset(
		    FcFontSort(fConfig, resolution->pattern.get(), FcTrue, nullptr, &result));
	}
	FaceEntry* answer = nullptr;
	for (int i = 0; resolution->sorted && i < resolution->sorted->nfont; i++) {
		FcPattern* candidate = resolution->sorted->fonts[i];
		FcCharSet* charset = nullptr;
		// The character set in the pattern is checked first, so files without the character are
		// not opened. The opened face's own map then has the last word.
		if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch
		    || !FcCharSetHasChar(charset, codePoint))
			continue;
		FaceEntry* entry = FaceFromPattern(candidate);
		if (entry != nullptr && FT_Get_Char_Index(entry->face, codePoint) != 0) {
			answer = entry;
			break;
		}
	}
	resolution->fallback[codePoint] = answer;
	return answer;
}

// Glyph index 0 is FreeType's missing glyph. When no font has the character, *index is 0 and
// *entry is the primary face, which may be null.
bool
FontEngine::FindGlyph(Resolution* resolution, uint32 codePoint, FaceEntry** entry, uint32* index)
{
	*entry = resolution->primary;
	*index = *entry != nullptr ? FT_Get_Char_Index((*entry)->face, codePoint) : 0;
	if (*index != 0)
		return true;
	FaceEntry* fallback = FallbackFor(resolution, codePoint);
	if (fallback == nullptr)
		return false;
	*entry = fallback;
	*index = FT_Get_Char_Index(fallback->face, codePoint);
	return true;
}

// Faces are shared between sizes, so this must run before glyphs are loaded or metrics read. At 72
// dpi a point is a pixel, and size 12 is set as 768 sixty-fourths. After a failure currentSize
// keeps its old value, so the next call tries again.
bool
FontEngine::SetSize(FaceEntry* entry, float size)
{
	FT_F26Dot6 size26 = FT_F26Dot6(std::lround(size * 64));
	if (entry->currentSize == size26)
		return true;
	// Colour bitmaps come in fixed strikes; the largest is scaled down.
	if (entry->colorBitmaps) {
		if (entry->face->num_fixed_sizes <= 0
		    || FT_Select_Size(entry->face, entry->face->num_fixed_sizes - 1) != 0)
			return false;
	} else if (FT_Set_Char_Size(entry->face, 0, size26, 72, 72) != 0) {
		return false;
	}
	entry->currentSize = size26;
	return true;
}

void
CopyCoverage(const FT_Bitmap& bitmap, Glyph* glyph)
{
	int32 width = int32(bitmap.width);
	int32 height = int32(bitmap.rows);
	glyph->coverage.assign(size_t(width) * size_t(height), 0);
	for (int32 y = 0; y < height; y++) {
		// pitch is the signed distance between rows and may exceed the width where rows are
		// padded, hence the signed arithmetic.
		const uint8* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
		for (int32 x = 0; x < width; x++) {
			// A mono bitmap has eight pixels to a byte, the leftmost in the highest bit: pixel 10
			// is bit 5 of byte 1. It is widened to 0 or 255.
			uint8 value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
			    ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
			    : row[x];
			glyph->coverage[size_t(y) * size_t(width) + size_t(x)] = value;
		}
	}
	glyph->image.width = width;
	glyph->image.height = height;
	glyph->image.pitch = width;
	glyph->image.coverage = glyph->coverage.data();
}

const Glyph*
FontEngine::GlyphFor(FaceEntry* entry, float size, uint32 glyphIndex)
{
	// ColorGlyphFor stores under the same key, so the two formulas must stay alike.
	uint64 key = (uint64(std::lround(size * 64)) << 32) | glyphIndex;
	auto found = entry->glyphs.find(key);
	if (found != entry->glyphs.end())
		return found->second.get();
	if (entry->colorBitmaps)
		return ColorGlyphFor(entry, size, glyphIndex);
	auto glyph = std::make_unique<Glyph>();
	// The light target fits outlines to the pixel grid vertically alone, which leaves the letters'
	// widths unhinted.
	if (SetSize(entry, size)
	    && FT_Load_Glyph(entry->face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0
	    && FT_Render_Glyph(entry->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
		FT_GlyphSlot slot = entry->face->glyph;
		glyph->image.left = slot->bitmap_left;
		// FreeType measures the top upwards from the baseline, while image.top grows downwards.
		glyph->image.top = -slot->bitmap_top;
		CopyCoverage(slot->bitmap, glyph.get());
	}
	const Glyph* result = glyph.get();
	// A glyph that could not be rendered is stored without pixels, so it is not tried again.
	entry->glyphs[key] = std::move(glyph);
	return result;
}

// Averages the premultiplied BGRA strike over each target pixel and keeps
// straight-alpha ARGB, so an emoji shrinks without jagged edges.
void
ScaleColorBitmap(const FT_Bitmap& bitmap, float factor, Glyph* glyph)
{
	int32 width = std::max(1, int32(std::lround(float(bitmap.width) * factor)));
	int32 height = std::max(1, int32(std::lround(float(bitmap.rows) * factor)));
	glyph->color.assign(size_t(width) * size_t(height), 0);
	glyph->coverage.assign(size_t(width) * size_t(height), 0);
	for (int32 y = 0; y < height; y++) {
		// A target row averages the strike rows it covers: at factor 0.25 row 2 takes rows 8 to
		// 11. The top + 1 below keeps at least one row when the strike is enlarged.
		int32 top = int32(float(y) / factor);
		int32 bottom
		    = std::max(top + 1, std::min(int32(bitmap.rows), int32(float(y + 1) / factor)));
		for (int32 x = 0; x < width; x++) {
			int32 left = int32(float(x) / factor);
			int32 right
			    = std::max(left + 1, std::min(int32(bitmap.width), int32(float(x + 1) / factor)));
			uint32 sum[4] = { 0, 0, 0, 0 };
			uint32 count = 0;
			for (int32 sy = top; sy < bottom && sy < int32(bitmap.rows); sy++) {
				const uint8* row = bitmap.buffer + ptrdiff_t(sy) * bitmap.pitch;
				for (int32 sx = left; sx < right && sx < int32(bitmap.width); sx++, count++)
					for (int c = 0; c < 4; c++)
						sum[c] += row[sx * 4 + c];
			}
			// Guards the divisions below: an empty bitmap still gets one target pixel from the max
			// above, with nothing to average.
			if (count == 0)
				continue;
			uint32 alpha = sum[3] / count;
			size_t at = size_t(y) * size_t(width) + size_t(x);
			glyph->coverage[at] = uint8(alpha);
			if (alpha == 0)
				continue;
			// Undoes the premultiplication: an average of 64 at alpha 128 gives 64 * 255 / 128 =
			// 127. The cap keeps a channel larger than its alpha from running into the next byte.
			auto straight = [&](int c) { return std::min(255u, (sum[c] / count) * 255 / alpha); };
			glyph->color[at]
			    = (alpha << 24) | (straight(2) << 16) | (straight(1) << 8) | straight(0);
		}
	}
	glyph->image.width = width;
	glyph->image.height = height;
	glyph->image.pitch = width;
	glyph->image.coverage = glyph->coverage.data();
	glyph->image.color = glyph->color.data();
}

const Glyph*
FontEngine::ColorGlyphFor(FaceEntry* entry, float size, uint32 glyphIndex)
{
	auto glyph = std::make_unique<Glyph>();
	// A glyph whose bitmap is not in colour stays blank, since ScaleColorBitmap reads four bytes
	// per pixel.
	if (SetSize(entry, size) && FT_Load_Glyph(entry->face, glyphIndex, FT_LOAD_COLOR) == 0
	    && entry->face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
		FT_GlyphSlot slot = entry->face->glyph;
		// The strike's own pixel size: size 16 from a strike of 128 gives a factor of 0.125, which
		// also scales the offsets.
		float strike = float(entry->face->size->metrics.y_ppem);
		float factor = strike > 0 ? size / strike : 1;
		ScaleColorBitmap(slot->bitmap, factor, glyph.get());
		glyph->image.left = int32(std::lround(float(slot->bitmap_left) * factor));
		glyph->image.top = -int32(std::lround(float(slot->bitmap_top) * factor));
	}
	const Glyph* result = glyph.get();
	entry->glyphs[(uint64(std::lround(size * 64)) << 32) | glyphIndex] = std::move(glyph);
	return result;
}

std::shared_ptr<const TextLayout>
FontEngine::Shape(const BFont& font, const char* text, int32 length)
{
	// The face and size as their bytes: formatting a float on every
	// look-up would cost more than the look-up.
	uint16 face = font.Face();
	float size = font.Size();
	std::string key = font.Family();
	// The NUL ends the family name, and face and size have fixed lengths, so different requests
	// cannot run together into the same key.
	key += '\0';
	key.append(reinterpret_cast<const char*>(&face), sizeof(face));
	key.append(reinterpret_cast<const char*>(&size), sizeof(size));
	key.append(text, size_t(length));
	// Held through Build as well, so two threads asking for the same new line shape it once, and
	// Add sees a key that is really missing.
	std::lock_guard<std::mutex> lock(fLock);
	if (auto cached = fLayouts.Find(key))
		return cached;
	std::shared_ptr<const TextLayout> layout = Build(font, text, length);
	fLayouts.Add(key, layout);
	return layout;
}

std::shared_ptr<TextLayout>
FontEngine::Build(const BFont& font, const char* text, int32 length)
{
	DecodedText decoded(text, length);
	BidiLevels bidi(decoded.codePoints);
	auto layout = std::make_shared<TextLayout>(text, length,
	    bidi.IsRightToLeft() ? TextLayout::Direction::kRightToLeft
	                         : TextLayout::Direction::kLeftToRight);
	// Itemize returns the items in reading order; the levels then give the order on screen, in
	// which the layout receives its runs.
	std::vector<ShapingItem> items = Itemize(Resolve(font), decoded, text, length, bidi);
	std::vector<uint8> levels;
	for (const ShapingItem& item : items)
		levels.push_back(item.level);
	for (int32 index : BidiLevels::VisualOrder(levels))
		ShapeItem(items[size_t(index)], decoded, font, layout.get());
	layout->Finish();
	return layout;
}

// Splits the line where the font (chosen per cluster), the bidi level or
// the script changes. Punctuation, digits and marks keep the script of
// what they follow.
std::vector<ShapingItem>
FontEngine::Itemize(Resolution* resolution, const DecodedText& decoded, const char* text,
    int32 length, const BidiLevels& bidi)
{
	size_t count = decoded.codePoints.size();
	// One face per code point, filled a whole cluster at a time. The breaks are byte offsets and
	// must go through IndexOf first.
	std::vector<FaceEntry*> faces(count, nullptr);
	std::vector<int32> breaks = GraphemeBreaks::Of(text, length);
	for (size_t i = 0; i + 1 < breaks.size(); i++) {
		int32 first = decoded.IndexOf(breaks[i]);
		int32 last = decoded.IndexOf(breaks[i + 1]);
		FaceEntry* face = ChooseFace(resolution, decoded.codePoints.data() + first, last - first);
		std::fill(faces.begin() + first, faces.begin() + last, face);
	}
	hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
	std::vector<hb_script_t> scripts(count, HB_SCRIPT_COMMON);
	// In "a, б" the comma and the space stay Latin and the Cyrillic letter starts a new item, so
	// punctuation alone does not split a line.
	hb_script_t current = HB_SCRIPT_COMMON;
	for (size_t i = 0; i < count; i++) {
		hb_script_t script = hb_unicode_script(unicode, decoded.codePoints[i]);
		if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED
		    && script != HB_SCRIPT_UNKNOWN)
			current = script;
		scripts[i] = current;
	}
	// What comes before the first letter takes that letter's script.
	size_t firstReal = 0;
	while (firstReal < count && scripts[firstReal] == HB_SCRIPT_COMMON)
		firstReal++;
	// A text without letters, such as "123", has no script to borrow and stays common.
	for (size_t i = 0; i < firstReal && firstReal < count; i++)
		scripts[i] = scripts[firstReal];

	std::vector<ShapingItem> items;
	for (size_t i = 0; i < count; i++) {
		uint8 level = bidi.Levels()[i];
		// Items follow one another without gaps, so growing the last one is enough. A change of
		// face, level or script starts the next.
		if (!items.empty() && items.back().face == faces[i] && items.back().level == level
		    && items.back().script == scripts[i]) {
			items.back().end = int32(i + 1);
			continue;
		}
		items.push_back(ShapingItem { int32(i), int32(i + 1), faces[i], level, scripts[i] });
	}
	return items;
}

bool
HasCharacter(FaceEntry* entry, uint32 codePoint)
{
	return entry != nullptr && FT_Get_Char_Index(entry->face, codePoint) != 0;
}

FaceEntry*
FontEngine::ChooseFace(Resolution* resolution, const uint32* codePoints, int32 count)
{
	// An empty cluster has no first character to test below.
	if (count <= 0)
		return resolution->primary;
	// Just the first character must be in the emoji font; joiners and selectors after it are left
	// to shaping.
	if (WantsEmoji(codePoints, count) && HasCharacter(EmojiFace(), codePoints[0]))
		return EmojiFace();
	// The whole cluster comes from one font, so marks stay on their letter.
	for (int32 i = 0; i < count; i++) {
		if (IsIgnorable(codePoints[i]) || HasCharacter(resolution->primary, codePoints[i]))
			continue;
		// The first character the primary face lacks decides for the cluster. If no font has it,
		// the primary face stays and gives its missing glyph.
		FaceEntry* fallback = FallbackFor(resolution, codePoints[i]);
		return fallback != nullptr ? fallback : resolution->primary;
	}
	return resolution->primary;
}

FaceEntry*
FontEngine::EmojiFace()
{
	if (fEmojiDone)
		return fEmoji;
	// Set before the search, so finding no emoji font is remembered too.
	fEmojiDone = true;
	FaceEntry* entry = Resolve(BFont("emoji", B_REGULAR_FACE, 12))->primary;
	// fontconfig may answer with an ordinary font. Null then sends emoji through the usual
	// fallback.
	fEmoji = entry != nullptr && entry->colorBitmaps ? entry : nullptr;
	return fEmoji;
}

// Colour emoji are sized so that the font's ascent and descent fill the
// line of the text's own font.
float
FontEngine::SizeFor(FaceEntry* entry, const BFont& font)
{
	if (!entry->colorBitmaps)
		return font.Size();
	FaceEntry* primary = Resolve(font)->primary;
	float line = font.Size();
	if (primary != nullptr && SetSize(primary, font.Size())) {
		const FT_Size_Metrics& metrics = primary->face->size->metrics;
		font_height height;
		// The metrics are in 1/64 pixel and are rounded up, so no part of a letter is cut off: 700
		// becomes 11.
		height.ascent = float((metrics.ascender + 63) >> 6);
		height.descent = float((-metrics.descender + 63) >> 6);
		line = LineHeight(height);
	}
	hb_face_t* face = hb_font_get_face(entry->shaper);
	int upem = int(hb_face_get_upem(face));
	// With the scale at the units per em the extents come back in font units. This overwrites the
	// scale of the shared font, so ShapeItem must set its own after calling here.
	hb_font_set_scale(entry->shaper, upem, upem);
	hb_font_extents_t extents {};
	if (!hb_font_get_h_extents(entry->shaper, &extents)
	    || extents.ascender - extents.descender <= 0)
		return line;
	// The descender is negative, so the difference is the full height. With 2048 units per em, a
	// height of 2400 and a line of 15 the size is 12.8.
	return line * float(upem) / float(extents.ascender - extents.descender);
}

void
FontEngine::ShapeItem(
    const ShapingItem& item, const DecodedText& decoded, const BFont& font, TextLayout* layout)
{
	TextLayout::Run run;
	// Items count code points, while the layout's runs count bytes of the original text.
	run.start = decoded.offsets[size_t(item.start)];
	run.end = decoded.offsets[size_t(item.end)];
	run.direction = (item.level & 1) != 0 ? TextLayout::Direction::kRightToLeft
	                                      : TextLayout::Direction::kLeftToRight;
	std::vector<TextLayout::Glyph> glyphs;
	// Without any font the text takes no room, as it could show nothing.
	if (item.face == nullptr || item.face->shaper == nullptr) {
		layout->AppendRun(run, glyphs);
		return;
	}
	float size = SizeFor(item.face, font);
	run.file = item.face->path;
	run.faceIndex = item.face->index;
	// HarfBuzz then answers in 1/64 pixel: size 12 gives a scale of 768.
	run.scale = int32(std::lround(size * 64));
	hb_font_set_scale(item.face->shaper, run.scale, run.scale);
	TextShaper::Direction direction = run.direction == TextLayout::Direction::kRightToLeft
	    ? TextShaper::Direction::kRightToLeft
	    : TextShaper::Direction::kLeftToRight;
	for (const TextShaper::Glyph& shaped : TextShaper::Shape(item.face->shaper, decoded.shaped,
	         item.start, item.end, direction, uint32(item.script))) {
		TextLayout::Glyph glyph;
		// Points into the face's glyph cache, whose entries keep their address, so the layout can
		// hold it beyond the lock.
		glyph.image = &GlyphFor(item.face, size, shaped.index)->image;
		glyph.index = shaped.index;
		// Shaping reports the cluster as a code point index; callers of the layout need the byte
		// offset.
		glyph.cluster = decoded.offsets[size_t(shaped.cluster)];
		glyph.rawAdvance = shaped.advance;
		glyph.rawXOffset = shaped.xOffset;
		glyph.rawYOffset = shaped.yOffset;
		glyphs.push_back(glyph);
	}
	layout->AppendRun(run, glyphs);
}

void
FontEngine::Height(const BFont& font, font_height* height)
{
	std::lock_guard<std::mutex> lock(fLock);
	*height = font_height();
	FaceEntry* entry = Resolve(font)->primary;
	// Without a usable face the height is estimated from the size: 12 gives an ascent of 10 and a
	// descent of 3.
	if (entry == nullptr || !SetSize(entry, font.Size())) {
		height->ascent = std::ceil(font.Size() * 0.8f);
		height->descent = std::ceil(font.Size() * 0.2f);
		return;
	}
	const FT_Size_Metrics& metrics = entry->face->size->metrics;
	height->ascent = float((metrics.ascender + 63) >> 6);
	height->descent = float((-metrics.descender + 63) >> 6);
	// The rounded ascent and descent together can exceed the font's own line height, and the
	// leading must not become negative.
	height->leading
	    = std::max(0.0f, float((metrics.height + 32) >> 6) - height->ascent - height->descent);
}

// Visits each character the font maps, which can be many thousands; Blocks therefore keeps the
// result. A glyph index of 0 marks the end of the map.
unicode_block
BlocksFromCharMap(FT_Face face)
{
	unicode_block blocks;
	FT_UInt glyphIndex = 0;
	for (FT_ULong codePoint = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0;
	     codePoint = FT_Get_Next_Char(face, codePoint, &glyphIndex)) {
		int bit = BlockBitFor(uint32(codePoint));
		if (bit >= 0)
			blocks = blocks | unicode_block::Bit(bit);
	}
	return blocks;
}

unicode_block
BlocksOf(FT_Face face)
{
	// The table belongs to the face and must not be freed. FreeType sets version 0xffff when the
	// font has no OS/2 table, and a table with no range bits says nothing either, so both cases
	// fall back to the character map.
	auto os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
	if (os2 == nullptr || os2->version == 0xffff)
		return BlocksFromCharMap(face);
	// The four 32-bit fields form one row of 128 bits: bit 32 is the lowest of ulUnicodeRange2.
	uint64 low = uint64(os2->ulUnicodeRange1) | (uint64(os2->ulUnicodeRange2) << 32);
	uint64 high = uint64(os2->ulUnicodeRange3) | (uint64(os2->ulUnicodeRange4) << 32);
	if (low == 0 && high == 0)
		return BlocksFromCharMap(face);
	return unicode_block(low, high);
}

unicode_block
FontEngine::Blocks(const BFont& font)
{
	std::lock_guard<std::mutex> lock(fLock);
	FaceEntry* entry = Resolve(font)->primary;
	if (entry == nullptr)
		return unicode_block();
	if (!entry->blocksKnown) {
		entry->blocks = BlocksOf(entry->face);
		entry->blocksKnown = true;
	}
	return entry->blocks;
}

// Null or empty text can be drawn, and controls below 0x20 are passed over. A malformed byte is
// looked up as U+FFFD. The search may open fallback fonts, so the first call can be slow.
bool
FontEngine::CanDraw(const BFont& font, const char* text)
{
	std::lock_guard<std::mutex> lock(fLock);
	Resolution* resolution = Resolve(font);
	int32 length = text != nullptr ? int32(std::strlen(text)) : 0;
	for (int32 i = 0; i < length;) {
		uint32 codePoint = NextCodePoint(text, length, &i);
		FaceEntry* entry;
		uint32 index;
		if (codePoint >= 0x20 && !FindGlyph(resolution, codePoint, &entry, &index))
			return false;
	}
	return true;
}

// Taking a pointer to the array keeps its size known, so longer names are cut to 63 bytes and a
// NUL.
void
CopyName(const char* name, char (*into)[64])
{
	std::snprintf(*into, sizeof(*into), "%s", name != nullptr ? name : "");
}

void
FontEngine::FamilyAndStyle(const BFont& font, font_family* family, font_style* style)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The names are those of the font that was found, which may differ from the family asked for;
	// without one they are empty.
	FaceEntry* entry = Resolve(font)->primary;
	if (family != nullptr)
		CopyName(entry != nullptr ? entry->face->family_name : "", family);
	if (style != nullptr)
		CopyName(entry != nullptr ? entry->face->style_name : "", style);
}

// Constant-initialised: the objects exist before any constructor runs.
constinit const BFont kPlainFont("sans-serif", B_REGULAR_FACE, 12);
constinit const BFont kBoldFont("sans-serif", B_BOLD_FACE, 12);
constinit const BFont kFixedFont("monospace", B_REGULAR_FACE, 12);

} // namespace

const BFont* const be_plain_font = &kPlainFont;
const BFont* const be_bold_font = &kBoldFont;
const BFont* const be_fixed_font = &kFixedFont;

BFont::BFont()
    : BFont(kPlainFont)
{ }

BFont::BFont(const BFont* other)
    : BFont(other != nullptr ? *other : kPlainFont)
{ }

bool
BFont::operator==(const BFont& other) const
{
	return std::strcmp(fFamily, other.fFamily) == 0 && fFace == other.fFace && fSize == other.fSize;
}

// clamp would let NaN through, so it is caught first. The upper limit keeps the engine's sizes in
// 1/64 pixel at 64000 or less for text.
void
BFont::SetSize(float size)
{
	fSize = std::isnan(size) ? 12 : std::clamp(size, 1.0f, 1000.0f);
}

// Regular wins over other bits given with it: bold and regular together are regular.
void
BFont::SetFace(uint16 face)
{
	fFace = (face & B_REGULAR_FACE) != 0 ? uint16(B_REGULAR_FACE) : face;
}

void
BFont::SetFamily(const char* family)
{
	// A name too long for fFamily is cut short, and null means the default family.
	std::snprintf(fFamily, sizeof(fFamily), "%s", family != nullptr ? family : "sans-serif");
}

void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	FontEngine::Default().FamilyAndStyle(*this, family, style);
}

float
BFont::StringWidth(const char* utf8) const
{
	return utf8 != nullptr ? StringWidth(utf8, int32(std::strlen(utf8))) : 0;
}

float
BFont::StringWidth(const char* utf8, int32 length) const
{
	// Cut at the first NUL, so bytes behind it neither count nor reach the cache key.
	length = TextLength(utf8, length);
	if (length == 0)
		return 0;
	return Layout(utf8, length)->Width();
}

std::shared_ptr<const TextLayout>
BFont::Layout(const char* utf8, int32 length) const
{
	length = TextLength(utf8, length);
	// Empty or null text still gets a layout, so callers need not test the result for null.
	return FontEngine::Default().Shape(*this, length > 0 ? utf8 : "", length);
}

void
BFont::GetHeight(font_height* height) const
{
	if (height != nullptr)
		FontEngine::Default().Height(*this, height);
}

unicode_block
BFont::Blocks() const
{
	return FontEngine::Default().Blocks(*this);
}

bool
BFont::CanDraw(const char* utf8) const
{
	return FontEngine::Default().CanDraw(*this, utf8);
}

float
BFont::RenderString(const char* utf8, int32 length,
    const std::function<void(const glyph_image&, float penX)>& draw) const
{
	length = TextLength(utf8, length);
	if (length == 0)
		return 0;
	// This reference keeps the layout alive even if the cache drops it meanwhile. The engine's
	// lock is free again here, so draw may itself use fonts.
	std::shared_ptr<const TextLayout> layout = Layout(utf8, length);
	// Cached glyphs are never changed or freed, so they are read unlocked.
	for (const TextLayout::Glyph& glyph : layout->Glyphs()) {
		// Glyphs that could not be rendered have nothing to draw; their advance already counts in
		// the pen positions.
		if (glyph.image == nullptr || glyph.image->coverage == nullptr)
			continue;
		// Mark offsets move the image; the pen stays where shaping put it.
		glyph_image placed = *glyph.image;
		// draw adds penX itself, so the image carries just the difference: a glyph at 13 with the
		// pen at 10 moves 3 to the right.
		placed.left += glyph.x - glyph.penX;
		placed.top += glyph.y;
		draw(placed, float(glyph.penX));
	}
	return layout->Width();
}
