// Whether the system fonts can show the kanji of the colouring window's
// title: both must cover the CJK Compatibility block, U+3300 to U+33FF.
#pragma once

#include <interface/Font.h>

bool CoversKanji(const unicode_block& plain, const unicode_block& bold);

// The same for the fonts themselves; false when either is missing.
bool FontsCoverKanji(const BFont* plain, const BFont* bold);
