// Pieces for tests that switch the interface language or look for drawn
// text: a language file that holds every built-in text with some changed,
// and a count of the dark pixels that text leaves. Header only, so tests of
// other folders may use it too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <app/Message.h>
#include <support/Rect.h>

#include "prefs/BuiltInLanguage.h"

namespace test_language {

typedef std::vector<std::pair<const char*, const char*>> Texts;

// Darker than this (the sum of red, green and blue) counts as ink: text is
// black on the grey panel and the white boxes.
constexpr uint32 kInkBrightness = 3 * 96;

// The lines of a language file with every built-in text, those named in
// changed replaced. The language's own name is left out, so that the
// file's name names it.
inline std::string
LanguageFileWith(const Texts& changed)
{
	BMessage table;
	AddBuiltInTexts(&table);
	std::string file = "# A language for tests\n";
	const char* name = nullptr;
	type_code type = 0;
	for (int32 index = 0; table.GetInfo(B_STRING_TYPE, index, &name, &type) == B_OK; index++) {
		std::string key = name;
		if (key == kLanguageNameKey)
			continue;
		std::string text = table.GetString(name, "");
		for (const auto& [changedKey, by] : changed) {
			if (key == changedKey)
				text = by;
		}
		file += "\"" + key + "\" \"" + text + "\"\n";
	}
	return file;
}

// The pixels (0xAARRGGBB from pixelAt(x, y)) of the rectangle, edges
// inclusive, that are darker than kInkBrightness.
template <typename PixelAt>
int32
InkIn(BRect rect, const PixelAt& pixelAt)
{
	int32 ink = 0;
	for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
		for (int32 x = int32(rect.left); x <= int32(rect.right); x++) {
			uint32 pixel = pixelAt(x, y);
			uint32 brightness = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
			ink += brightness < kInkBrightness ? 1 : 0;
		}
	}
	return ink;
}

} // namespace test_language
